#pragma once
// The file transfers to and from devices: firmware and local-processing images written to
// devices and images read back from masters, queued and run one at a time over TFTP by a thread
// of their own, which also expires the requests that got no reply in time.
//
// Locking: the queue is guarded by the process-wide re-entrant lock (CLPSingleLock, 1000 ms), as
// the device objects are; the running job's device, kind and cut are atomics. No result is
// reported while the process-wide lock is held.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "comm/platform.h"
#include "comm/worker.h"

class CCache;

namespace Ravik2 {
class CTFTPClient;
}

namespace RavikNG {

struct ManagerTiming;

// A queued file transfer for the transfer thread.
enum : uint32_t { kTransferFirmware = 0, kTransferImageWrite = 1, kTransferImageRead = 2 };
struct DownloadRequest {
    uint32_t device = 0;
    std::string path;
    uint32_t kind = 0;
    std::shared_ptr<const std::string> bytes;  // an image's bytes as built (none: the file's)
};

// Makes the TFTP client of one transfer, set up for the device (record id, MAC text, IPv4 text,
// port) and opened; nullptr when it cannot be.
using TftpClientFactory = std::function<std::unique_ptr<Ravik2::CTFTPClient>(uint32_t, const std::string&,
                                                                             const std::string&, uint16_t)>;

// What the transfers need of the devices and of the rest of the manager.
class ITransferHost {
public:
    virtual ~ITransferHost() = default;
    virtual bool DeviceExists(uint32_t id) = 0;
    virtual bool GetDeviceIpAddress(uint32_t id, in_addr& address) = 0;
    virtual bool IsKnownSlave(uint32_t id) = 0;
    virtual uint32_t GetMasterIdOf(uint32_t id) = 0;
    virtual bool IsMaster(uint32_t id) = 0;
    // What follows a transfer that went whole: the date and time after an image, the end of
    // the update after firmware, the image read back kept.
    virtual void SendDateTime(uint32_t id) = 0;
    virtual void SendEndUpdateFirmware(uint32_t id, const std::string& path) = 0;
    virtual bool StoreLPImage(uint32_t id, const uint8_t* image, size_t count) = 0;
    virtual void ReportOperationResult(uint32_t id, uint32_t step, uint32_t result,
                                       const std::string& text) = 0;
    // The transfer thread's other duty, once a period.
    virtual void ExpirePendingRequests() = 0;
};

class CTransferQueue {
public:
    // The store names the devices in the log and takes "ChangeFirmware"; timing is read at each
    // wait; pcap is what the default TFTP client captures frames with. All and the host outlive
    // the queue.
    CTransferQueue(CCache& store, ITransferHost& host, const ManagerTiming& timing,
                   const Ravik2::PcapFunctions& pcap);
    ~CTransferQueue();
    CTransferQueue(const CTransferQueue&) = delete;
    CTransferQueue& operator=(const CTransferQueue&) = delete;

    // The thread: every period the host's expiry, then one queued job. Stop cuts a running
    // transfer at its next block; wake is called to end another wait the caller's threads share.
    void StartThread();
    void StopThread(const std::function<void()>& wake);
    int ThreadBody();

    // Adds a job; false when the process lock was not had (nothing queued).
    bool Push(DownloadRequest request);
    size_t Count();
    // The job the thread runs, else the first one queued. False when none.
    bool Current(uint32_t& device, uint32_t& kind);
    // The job running or queued for a device concerns tells; false when none.
    bool Find(const std::function<bool(uint32_t)>& concerns, uint32_t& kind);
    // The device (or its master) is deleted: a transfer to it, or through it to a slave, stops
    // sending. Called under the process lock.
    void CutFor(uint32_t id);
    // Runs one queued transfer, if any.
    void RunStep();

    // Ends a transfer job that cannot run or failed: a log line with the cause (why) and the
    // failure result of its kind, whose text is the kind's failure text with the reason for the
    // operator, when there is one, on a line of its own.
    void Fail(uint32_t device, uint32_t kind, const std::string& why, const std::string& reason = {});
    // One line of the log about a transfer of the device: its kind, the device's name and what
    // happened.
    void Log(uint32_t device, uint32_t kind, const std::string& what);

    void SetTftpClientFactory(TftpClientFactory factory);

private:
    // One job as the thread runs it, and what its phases find out. Each phase that can end the
    // job ends it with its failure result (Fail) and is false then.
    struct Run;
    bool Stopping() const;
    std::unique_ptr<Ravik2::CTFTPClient> CreateClient(uint32_t device, const std::string& mac,
                                                      const std::string& ip);
    // The device, its address and the hardware address the transfer goes to.
    bool FindAddress(Run& run);
    // The file to write: not empty, and no more blocks than TFTP can number.
    bool CheckFile(Run& run);
    // Up to two passes, the device's TFTP service reset between them.
    bool RunPasses(Run& run);
    // Up to three starts of a pass, with a pause after each that fails; the last start's status.
    int StartPass(Run& run);
    // The steps of a started pass, until it ends or the thread is stopped.
    void StepPass(Run& run);
    // The result for whoever waits for it: done, or the failure and why.
    void Report(Run& run);
    bool ReportDone(Run& run);
    void ReportFailure(Run& run);
    // The result of a transfer whose device was deleted while it ran: cut before its end, or
    // the whole file had gone; the log names the device as it was named before.
    void ReportDeleted(Run& run);

    CCache& m_store;
    const Ravik2::PcapFunctions& m_pcap;
    ITransferHost& m_host;
    const ManagerTiming& m_timing;
    std::deque<DownloadRequest> m_jobs;
    // The job the thread runs: its device (0 for none) and kind.
    std::atomic<uint32_t> m_runningDevice{0};
    std::atomic<uint32_t> m_runningKind{0};
    // Set when the running job's device (or its master) is deleted: the transfer stops sending.
    // Cleared when the next job starts; both under the process lock.
    std::atomic<bool> m_runningCut{false};
    TftpClientFactory m_factory;
    CWorker m_thread;
};

}  // namespace RavikNG
