#pragma once
// The device manager: owns one device object per configured device, queues the requests sent
// to the devices and remembers the ones that await a reply, runs the transmit, receive and
// transfer threads, dispatches every datagram that arrives, synchronises devices step by step,
// scans the network, copies rules between masters, and reports to the user interface through
// an INoticeSink.
//
// The parts it owns: the device table keeps the device objects (comm/devicetable.h), the
// transfer queue queues and runs the file transfers (comm/transferqueue.h), and the
// synchronisation driver sends and retries the synchronisation's steps (comm/syncdriver.h).
//
// Locking: the device map, the pending-request map and the transfer list are guarded by the
// process-wide re-entrant lock (CLPSingleLock, 1000 ms); the transmit queue by a mutex of its
// own. No notice is sent while the process-wide lock is held.
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comm/devicetable.h"
#include "comm/managerutil.h"
#include "comm/notices.h"
#include "comm/platform.h"
#include "comm/syncdriver.h"
#include "comm/transferqueue.h"
#include "comm/worker.h"

class CCache;

namespace Ravik2 {
class CTFTPClient;
}

namespace RavikNG {

class CKeyValueMessage;
class CNGDevice;
struct TX_MSG;

// Size of a master's local-processing image.
constexpr uint32_t kLPImageSize = 130536;

// A request that awaits its device's reply, kept under its "RequestId".
struct PendingRequest {
    uint32_t device = 0;   // record id of the device the request was sent for
    std::string type;      // the request's "Type"
    uint32_t start = 0;    // tick (ms) when the request was queued
    uint32_t timeout = 0;  // ms after start at which the request expires
};

// Position of a walk over the pending-request map (key order). Survives changes to the map
// between steps: the walk continues after the last key it gave.
struct PendingPosition {
    std::string lastKey;
    bool started = false;
};

// Durations the manager waits for. The defaults are the product's; tests shorten them.
struct ManagerTiming {
    uint32_t rxOpenDelayMs = 1000;     // the receive thread's pause before it opens its ports
    uint32_t rxStartWaitMs = 2000;     // Start's wait for the receive thread
    uint32_t masterPauseMs = 1000;     // Start's pause after the RF masters and after the ESPA masters
    uint32_t slavePauseMs = 50;        // Start's pause after each slave
    uint32_t transferPeriodMs = 1000;  // the transfer thread's wake-up period
    uint32_t transferPauseMs = 1000;   // a transfer's pause between attempts, after a reset, before the date
    uint32_t txPeriodMs = 10;          // the transmit thread's wake-up period
    uint32_t joinTimeoutMs = 2000;     // StopThreads' wait for each thread
};

// The tick source all time-outs read (milliseconds, wraps at 32 bits).
using TickSource = std::function<uint32_t()>;

class CReaderManager : public ITransferHost, public ISyncHost {
public:
    // The manager reads and writes the device, badge and system records of the store given; the
    // store outlives the manager. Its device objects and transfers read the machine through the
    // services given (the machine's own by default).
    explicit CReaderManager(CCache& store, PlatformServices services = {});
    ~CReaderManager() override;
    CReaderManager(const CReaderManager&) = delete;
    CReaderManager& operator=(const CReaderManager&) = delete;

    // Test seams: the clock of every time-out and the durations waited for.
    void SetClock(TickSource ticks);
    void SetTiming(const ManagerTiming& timing);
    uint32_t Now() const;
    const PlatformServices& Services() const { return m_services; }

    // ---- start, stop and device objects
    // Reads or creates the "System" record and the all-groups, starts the threads, creates and
    // synchronises the device objects. The sink receives every notice until it is detached.
    // StartCommunication and then SynchronizeDevices.
    void Start(INoticeSink* notifyWindow);
    // The first part of the start, quick at any size of site: settings, all-groups, threads (with
    // the receive ports open, or the wait for them over), every device object, badges unseen.
    void StartCommunication(INoticeSink* notifyWindow);
    // The second part, paced: each device's first synchronisation step, a pause after the RF
    // masters, after the ESPA masters and after each slave. Ends at its next pause once
    // CancelStart was called; commands for devices not yet reached are queued as usual.
    void SynchronizeDevices();
    // Ends a start under way at its next pause or wait (any thread). StopThreads clears it.
    void CancelStart();
    // Replaces the notice sink; nullptr means the window is gone and notices are dropped.
    // Returns once no notice is being delivered to the old sink.
    void SetNotifyWindow(INoticeSink* notifyWindow);
    int LoadSystemSettings();
    void StopThreads();
    void Delete();
    void CreateDevice(uint32_t id, int loadAll);
    void ReloadDevice(uint32_t id);
    // The held object (clone 0; the caller holds the process-wide lock while using it) or a new
    // copy that the caller owns and deletes (clone nonzero). nullptr when none.
    CNGDevice* GetDevice(uint32_t id, int clone = 0);
    CNGDevice* GetDeviceByNeuron(uint64_t neuron, int clone = 0);
    void RemoveDevice(uint32_t id);
    // The image block (kLPImageSize bytes) kept by an RF reader / ESPA interface master, or
    // nullptr. The block belongs to the device object.
    const uint8_t* GetRFReaderImage(uint32_t id);
    const uint8_t* GetEspaImage(uint32_t id);

    // ---- per-device request wrappers
    void GetParameters(uint32_t id);
    // Nothing is sent when the stored parameters are past what the device takes.
    void SetParameters(uint32_t id);
    void ResetDevice(uint32_t id, bool broadcast, const std::string& parameter);
    void PulseDeviceOutput(uint32_t id);
    void TestDevice(uint32_t id, int repeat, int clearStatistics);
    uint32_t GetReaderSetting(uint32_t id);

    // ---- synchronisation
    // How often a step the device failed is sent before the synchronisation gives up.
    static constexpr int kSyncTries = CSyncDriver::kSyncTries;
    // The step's requests, and a step's result with its retries: CSyncDriver::SyncDevice and
    // CSyncDriver::Report.
    void SyncDevice(uint32_t id, int step);
    void ReportOperationResult(uint32_t id, uint32_t step, uint32_t result, const std::string& text) override;

    // ---- incoming datagrams (receive thread)
    void HandleMessage(const char* text, int length, const sockaddr_in& sender);

    // ---- notices and the device scan
    void NotifyDeviceListChanged(uint32_t id, uint32_t change);
    void NotifyDeviceReply(const std::string& text);
    void NotifyBadgeHeard(BadgeEvent event);
    void NotifyScanResult(DeviceScanResult result);
    void NotifyStatusText(const std::string& text);
    void DeviceScan();

    // ---- request queue
    void SendRequest(uint32_t device, CKeyValueMessage message, bool broadcast) override;
    void AddPendingRequest(const std::string& requestId, std::unique_ptr<PendingRequest> request);
    // The pending request of the id, taken out; nullptr when none, or when from (the device an
    // answer came from; 0: any) is not the device it was sent to, which leaves it pending.
    std::unique_ptr<PendingRequest> TakePendingRequest(const std::string& requestId, uint32_t from = 0);
    // An answer whose request is no longer pending: when it answers an erase request whose wait
    // ended, the master answered late (DownloadWaitReason says so).
    void NoteLateErase(const std::string& requestId, uint32_t device);
    void RemovePendingRequest(const std::string& requestId);
    PendingPosition FirstPendingRequest();
    bool NextPendingRequest(PendingPosition& position, std::string& key, PendingRequest& record);
    void ClearPendingRequests();
    // The time-out of a request type (ms).
    static uint32_t RequestTimeout(const std::string& type);
    // Removes the first queued datagram into out; false when the queue is empty.
    bool PopQueuedMessage(TX_MSG& out);
    size_t QueuedMessageCount();
    // This computer's adapter addresses as last refreshed by a device scan request.
    std::vector<std::string> GetLocalAddresses();

    // ---- device look-ups and per-device requests
    bool DeviceExists(uint32_t id) override;
    uint32_t GetMasterIdOf(uint32_t id) override;
    bool IsMaster(uint32_t id) override;
    bool IsKnownSlave(uint32_t id) override;
    bool SetFirmwareFile(uint32_t id, const std::string& path);
    std::string GetFirmwareFile(uint32_t id);
    std::string GetLPImageFile(uint32_t id);
    void SendEndUpdateFirmware(uint32_t id, const std::string& path) override;
    void SendDateTime(uint32_t id) override;
    bool ActivateOutput(uint32_t id, int port, int state, int duration, int fourth);
    bool SetDeviceAddress(uint32_t id, int force, int addRequestId);
    bool HandleParametersReply(uint32_t id, const CKeyValueMessage& reply, std::string& error);
    bool HandleAddressReply(uint32_t id, const CKeyValueMessage& reply, std::string& error);
    void DispatchDeviceEvent(uint32_t id, const CKeyValueMessage& message);
    bool ParseBadgeMessage(uint32_t readerId, const CKeyValueMessage& message, BadgeEvent& event);
    bool GetDeviceIpAddress(uint32_t id, in_addr& address) override;
    // Keeps an image read back from a master (the bytes that arrived, zero-filled); true only
    // when the whole image arrived and an RF reader or ESPA master keeps it.
    bool StoreLPImage(uint32_t id, const uint8_t* image, size_t count) override;

    // ---- transfers
    // Queues a transfer for the transfer thread; a job that cannot be queued (the lock not had,
    // no device object) ends at once with the kind's failure result.
    void QueueTransfer(uint32_t device, const std::string& path, uint32_t kind);
    size_t QueuedTransferCount();
    // The transfer that ending the program now would cut: the job the transfer thread runs, else
    // the first one queued, else an image download whose erase request waits for its answer (the
    // master may already be erased). False when none.
    bool RunningTransfer(uint32_t& device, uint32_t& kind);
    // The transfer of the device (or of a slave through it) under way: running or queued (kind),
    // or an image download whose erase request waits for its answer (kind kTransferImageWrite,
    // erasing set). False when none.
    bool DeviceTransfer(uint32_t device, uint32_t& kind, bool* erasing = nullptr);
    // Why an image download of the master has brought no result within a wait: its image is
    // still being written (queued or running), the master answered late, or it did not answer;
    // the text to show, and (when why is given) which of them it is.
    enum class DownloadWait { Writing, AnsweredLate, NoAnswer };
    std::string DownloadWaitReason(uint32_t master, DownloadWait* why = nullptr);
    // Starts a firmware update: tells the device (or a slave's master) the tool's address and
    // sends the update request; the device's answer queues the transfer. False when the device
    // has no object, is of the wrong class, or the file is no firmware of its type (then error,
    // when given, holds the text to show: no message box opens under the process lock).
    bool UpdateFirmware(uint32_t id, const std::string& requestId, const std::string& path,
                        std::string* error = nullptr);
    // Why UpdateFirmware would refuse the update without asking any device (the file, a device
    // without object, a slave without master): the text it would give; empty when it may start.
    std::string FirmwareUpdateRefusal(uint32_t id, const std::string& path);
    // Starts writing a local-processing image to an RF reader master or ESPA interface: the
    // server address and the erase request; the master's answer queues the transfer, which
    // sends the bytes given (the image as built for this download), else the file's.
    void BeginLPImageDownload(uint32_t master, const std::string& requestId, const std::string& path,
                              std::shared_ptr<const std::string> bytes = nullptr);
    // Queues a read of a master's local-processing image; when the lock is not had, the read ends
    // at once with its failure result.
    void RequestLPImageUpload(uint32_t id);
    // Test seam: the TFTP clients of the transfers (default: raw frames, else sockets).
    void SetTftpClientFactory(TftpClientFactory factory);

    // ---- rule copy between masters
    void CopyLocalProcRules(uint32_t source, const std::vector<uint32_t>& targets);
    void CopyMasterRules(uint32_t source, uint32_t target);
    uint32_t CopyAction(uint32_t action, uint32_t target);
    uint32_t CopyRule(uint32_t rule, uint32_t target, const std::map<uint32_t, uint32_t>& idMap);
    void RemapRuleOutput(uint32_t action, uint32_t source, uint32_t target,
                         const std::map<uint32_t, uint32_t>& idMap);

    // ---- the threads' bodies and passes (public so tests can drive one pass)
    int TXThread();
    int RXThread();
    int TFtpThread();
    // Expires the pending requests that got no reply in time and reports them.
    void ExpirePendingRequests() override;
    // Runs one queued transfer, if any.
    void RunTransferStep();

    // The settings copies of the "System" record.
    int GetRxbPort() const { return m_rxbPort; }
    int GetRxPort() const { return m_rxPort; }
    int GetAutoEnroll() const { return m_autoEnroll; }
    int GetUseDhcp() const { return m_useDhcp; }

private:
    // Stops a worker thread, waking the transmit thread's wait.
    void StopWorker(CWorker& worker);
    void CreateSystemRecord();
    void CreateAllGroup(const char* membersType, int nameText, const char* traceFormat);
    void LoadMasters(const char* type, const char* traceFormat);
    void RefreshLocalAddresses();
    // The receive port of scan replies ("RXBPort") or of everything else ("RXPort").
    uint16_t ReceivePort(bool scanPort);
    CNGDevice* FindDevice(uint32_t id) override;
    void NotifyOperationResult(uint32_t id, const StepResult& result) override;
    // The refusal of an update of the device of the type for want of a device object (its own,
    // or a slave's master's); empty when both exist.
    std::string DeviceUpdateRefusal(uint32_t id, const std::string& type);
    template <class Fn>
    void WithSink(Fn fn);
    // Steps of the dispatch of one datagram; false ends the dispatch.
    bool FollowMaster(uint32_t slave, const std::string& hostMac);
    bool HandleScanReply(const CKeyValueMessage& message, const sockaddr_in& sender);
    void HandlePowerUp(uint32_t device, const CKeyValueMessage& message);
    bool HandleReply(const PendingRequest& pending, const CKeyValueMessage& reply,
                     const std::string& requestId, const std::string& received);

    CCache& m_store;
    const PlatformServices m_services;
    CDeviceTable m_devices{m_store, m_services};
    std::map<std::string, std::unique_ptr<PendingRequest>> m_pending;
    // Erase requests (an image download's first step) whose wait ended, by request id, and the
    // masters that answered one of them after its wait: their download failed because the
    // answer came late, not because none came. Under the process lock.
    std::map<std::string, uint32_t> m_expiredErases;
    std::set<uint32_t> m_lateErase;
    std::mutex m_addressMutex;
    std::vector<std::string> m_localAddresses;
    // Read by every thread, written by LoadSystemSettings on the user-interface thread.
    std::atomic<int> m_rxbPort{0};
    std::atomic<int> m_rxPort{0};
    std::atomic<int> m_autoEnroll{0};
    std::atomic<int> m_useDhcp{0};

    std::mutex m_sinkMutex;
    INoticeSink* m_sink = nullptr;

    std::timed_mutex m_queueMutex;
    std::deque<std::unique_ptr<TX_MSG>> m_txQueue;
    CStopFlag m_newMessage;

    CWorker m_txThread;
    CWorker m_rxThread;
    std::atomic<bool> m_rxReady{false};  // the receive ports are open

    TickSource m_ticks;
    ManagerTiming m_timing;
    CSyncDriver m_sync{m_store, *this, m_timing};
    // Declared last: its thread, which calls back into the manager, stops before anything else
    // of the manager goes.
    CTransferQueue m_transfers{m_store, *this, m_timing, m_services.pcap};
};

}  // namespace RavikNG
