// The device manager's request queue, pending requests, and the transmit, receive and
// transfer threads.
#include <arpa/inet.h>
#include <poll.h>
#include <strings.h>

#include <chrono>
#include <cstring>

#include "comm/commtext.h"
#include "comm/managerutil.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/readermanager.h"
#include "comm/rfmaster.h"
#include "comm/tftp.h"
#include "comm/udpsocket.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/trace.h"

namespace RavikNG {

namespace {

constexpr uint16_t kDeviceUnicastPort = 7778;
constexpr uint16_t kDeviceBroadcastPort = 7011;
constexpr size_t kReceiveBufferSize = 1024;
constexpr int kReceiveWaitMs = 50;         // the receive thread's longest wait for a datagram
constexpr size_t kKeptExpiredErases = 64;  // erase requests whose late answer is still told apart

// The log copy of a request: without its line feeds and tabs.
std::string LogForm(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\t') out += c;
    return out;
}

}  // namespace

// The result is compared with differences of Now() in ExpirePendingRequests, so both must use the
// same unit. The type is matched without regard to case, and a type not named here gets 5000.
uint32_t CReaderManager::RequestTimeout(const std::string& type) {
    const char* t = type.c_str();
    if (strcasecmp(t, "IPChangeRequest") == 0) return 45000;
    if (strcasecmp(t, "FieldUpdate") == 0) return 120000;
    if (strcasecmp(t, "SetParams") == 0 || strcasecmp(t, "GetParams") == 0) return 10000;
    return 5000;
}

uint16_t CReaderManager::ReceivePort(bool scanPort) {
    return scanPort ? SystemPort(m_store, Ravik2::Key::RXBPort, kDefaultRxbPort)
                    : SystemPort(m_store, Ravik2::Key::RXPort, kDefaultRxPort);
}

// ---- sending

void CReaderManager::SendRequest(uint32_t device, CKeyValueMessage message, bool broadcast) {
    // A value holding a tag character would end its element early: the device would read another
    // message than the one built. Such a message is never sent.
    for (size_t slot = 0; slot < CKeyValueMessage::SlotCount; ++slot) {
        if (Ravik2::FindMessageMarkup(message.ValueAt(slot)) == std::string::npos) continue;
        Ravik2::Trace("Send Request refused: the value of %s holds <, > or &\n", message.KeyAt(slot).c_str());
        return;
    }
    const std::string text = message.ToText();
    Ravik2::Trace("Send Request: %s\n", LogForm(text).c_str());
    // The record is filled and checked before anything is registered, so a message refused here
    // leaves no pending request behind to expire later.
    auto record = std::make_unique<TX_MSG>();
    // A text that does not fit the datagram record is refused (and logged by SetText).
    if (text.empty() || !record->SetText(text)) return;
    record->destination.sin_family = AF_INET;

    bool addressKnown = true;
    if (broadcast) {
        record->destination.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        record->destination.sin_port = htons(kDeviceBroadcastPort);
    } else {
        in_addr address{};
        addressKnown = GetDeviceIpAddress(device, address) && address.s_addr != 0;
        // Never to a broadcast, network or zero address: one device's request would reach them all.
        const uint32_t host = ntohl(address.s_addr);
        if (addressKnown && Ravik2::CheckHostAddress(host, LocalMaskAround(m_services.network, host)) !=
                                Ravik2::HostAddressError::None) {
            Ravik2::Trace("CReaderManager::SendRequest -- %s is no address of one device, request not sent\n",
                          Ravik2::FormatIPv4Value(host).c_str());
            // Clearing the flag instead of returning lets the pending request still be recorded
            // below, so a refused address ends in the same timeout report as a device that does
            // not answer.
            addressKnown = false;
        }
        record->destination.sin_addr = address;
        record->destination.sin_port = htons(kDeviceUnicastPort);
    }

    const std::string requestId = message.GetString("RequestId");
    const std::string type = message.GetString("Type");
    // A scan renews the adapter list before its datagram is queued, so GetLocalAddresses already
    // reflects the adapters of this moment when the answers come in.
    if (strcasecmp(type.c_str(), "DeviceScan") == 0) RefreshLocalAddresses();

    // Only a request with both a device and a RequestId is tracked; others are sent with no
    // timeout. The record is added before the datagram is queued, so even a very quick answer
    // finds it in m_pending.
    if (device != 0 && !requestId.empty()) {
        auto pending = std::make_unique<PendingRequest>();
        pending->device = device;
        pending->type = type;
        pending->start = Now();
        pending->timeout = RequestTimeout(type);
        // The lock ends with this block, before the queue mutex is taken. Callers such as
        // UpdateFirmware may still hold the process lock, so the order is process lock first,
        // queue mutex second; code holding m_queueMutex must not ask for the process lock.
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (lock.IsLocked()) AddPendingRequest(requestId, std::move(pending));
    }

    // Without an address the datagram would go to 0.0.0.0, which Linux delivers to this
    // computer. It is not sent; its pending record expires as for a silent device.
    if (!addressKnown) {
        Ravik2::Trace("CReaderManager::SendRequest -- no address for device %u, request not sent",
                      static_cast<unsigned>(device));
        return;
    }

    // The wait is limited to one second, so a caller is not held up for good. If it runs out, the
    // message is dropped, but a pending record made above stays and expires in the usual way.
    std::unique_lock<std::timed_mutex> queue(m_queueMutex, std::chrono::milliseconds(1000));
    if (!queue.owns_lock()) {
        Ravik2::Trace("CReaderManager::SendRequest -- unable to lock queue, request dropped");
        return;
    }
    m_txQueue.push_back(std::move(record));
    // Released before the notification, so the transmit thread can take the mutex as soon as it
    // wakes.
    queue.unlock();
    m_newMessage.Notify();
}

// False means either an empty queue or a mutex not had within a second. TXThread treats both
// alike: it stops draining and tries again at the next notification or period.
bool CReaderManager::PopQueuedMessage(TX_MSG& out) {
    std::unique_lock<std::timed_mutex> queue(m_queueMutex, std::chrono::milliseconds(1000));
    if (!queue.owns_lock()) {
        Ravik2::Trace("CReaderManager::TXThread Warning, unable to lock CMessageList queue (2)\n");
        return false;
    }
    if (m_txQueue.empty()) return false;
    out = *m_txQueue.front();
    m_txQueue.pop_front();
    return true;
}

// Zero is also the answer when the mutex is not had, so it does not prove that the queue is empty.
size_t CReaderManager::QueuedMessageCount() {
    std::unique_lock<std::timed_mutex> queue(m_queueMutex, std::chrono::milliseconds(1000));
    if (!queue.owns_lock()) {
        Ravik2::Trace("CReaderManager::TXThread Warning, unable to lock queue (1)\n");
        return 0;
    }
    return m_txQueue.size();
}

void CReaderManager::RefreshLocalAddresses() {
    // The adapters are listed before the mutex is taken, so readers of the list wait only for the
    // move and not for the system query.
    std::vector<std::string> addresses = LocalAdapterAddresses();
    std::lock_guard<std::mutex> guard(m_addressMutex);
    m_localAddresses = std::move(addresses);
}

std::vector<std::string> CReaderManager::GetLocalAddresses() {
    std::lock_guard<std::mutex> guard(m_addressMutex);
    return m_localAddresses;
}

int CReaderManager::TXThread() {
    CUcp socket;
    if (!socket.OpenTx(true)) return 0;
    while (!m_txThread.stop.IsSet()) {
        // The wait ends on a notification from SendRequest or after txPeriodMs, whichever comes
        // first. The inner loop then drains the whole queue, so one wake-up is enough for several
        // queued messages.
        m_newMessage.WaitFor(m_timing.txPeriodMs);
        if (m_txThread.stop.IsSet()) break;
        TX_MSG record;
        while (!m_txThread.stop.IsSet() && PopQueuedMessage(record)) {
            // The catch sits inside the drain loop, so an exception costs one message and the
            // thread goes on with the next. The record has already left the queue and is not sent
            // again.
            try {
                if (!socket.Send(record))
                    Ravik2::Trace("CReaderSimulatorDlg::TXThread::Fail to send message\n");
            } catch (const std::exception&) {
                Ravik2::Trace("(EXCEPTION) Threw exception in CReaderManager::TXThread\n");
            }
        }
    }
    socket.Close();
    return 0;
}

// ---- pending requests

void CReaderManager::AddPendingRequest(const std::string& requestId,
                                       std::unique_ptr<PendingRequest> request) {
    // SendRequest already holds this lock when it calls here, so the lock has to be re-entrant for
    // one thread.
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    // A request id that is already pending is overwritten: the older record is destroyed without a
    // report, and the timeout runs from the new start.
    m_pending[requestId] = std::move(request);
}

// Hands the record to the caller and removes it in one locked step, so a second answer with the
// same id gets nullptr. A sender of 0 skips the device check. Example: a request asked of device
// 12 and answered by device 15 returns nullptr and stays in the map.
std::unique_ptr<PendingRequest> CReaderManager::TakePendingRequest(const std::string& requestId,
                                                                   uint32_t from) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return nullptr;
    auto it = m_pending.find(requestId);
    if (it == m_pending.end()) return nullptr;
    // An answer from another device than the one asked is not its answer: the request stays
    // pending for the device it went to.
    if (from != 0 && it->second->device != from) {
        Ravik2::Trace("CReaderManager -- answer %s from device %u, asked of device %u: not taken\n",
                      requestId.c_str(), static_cast<unsigned>(from),
                      static_cast<unsigned>(it->second->device));
        return nullptr;
    }
    std::unique_ptr<PendingRequest> taken = std::move(it->second);
    m_pending.erase(it);
    return taken;
}

void CReaderManager::RemovePendingRequest(const std::string& requestId) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (lock.IsLocked()) m_pending.erase(requestId);
}

PendingPosition CReaderManager::FirstPendingRequest() {
    return PendingPosition{};
}

// The walk remembers the last key and not an iterator, because the lock is released between calls
// and entries may come or go meanwhile. Example: after "B" is returned and then erased from A, B,
// C, upper_bound("B") still finds "C". The record is copied out, so the caller holds no reference
// into the map.
bool CReaderManager::NextPendingRequest(PendingPosition& position, std::string& key, PendingRequest& record) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    auto it = position.started ? m_pending.upper_bound(position.lastKey) : m_pending.begin();
    if (it == m_pending.end()) return false;
    key = it->first;
    record = *it->second;
    position.lastKey = it->first;
    position.started = true;
    return true;
}

void CReaderManager::ClearPendingRequests() {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (lock.IsLocked()) m_pending.clear();
}

void CReaderManager::ExpirePendingRequests() {
    struct Report {
        uint32_t device;
        uint32_t step;
        int text;
    };
    // Results are collected under the lock and sent after the block, so this method does not hold
    // the lock while ReportOperationResult runs.
    std::vector<Report> reports;
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) return;
        const uint32_t now = Now();
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            const PendingRequest& request = *it->second;
            // The unsigned difference stays right when the clock wraps: a start of 0xFFFFFF00 and
            // a now of 0x00000100 give 512, not a huge age. An age equal to the timeout still
            // counts as in time.
            if (static_cast<uint32_t>(now - request.start) <= request.timeout) {
                ++it;
                continue;
            }
            // A request whose device object is gone is erased without a report, since there is no
            // device left to report on.
            if (FindDevice(request.device)) {
                const std::string type = request.type;
                if (type == "SetParams")
                    reports.push_back({request.device, kStepParametersSent, IDS_NO_RESPONSE_SET_PARAMS});
                else if (type == "GetParams")
                    reports.push_back({request.device, kStepParametersRead, IDS_NO_RESPONSE_GET_PARAMS});
                else if (type == "IPChangeRequest")
                    reports.push_back({request.device, kStepAddress, IDS_NO_RESPONSE_ADDRESS});
                else if (type == "LocalProc" && m_expiredErases.size() < kKeptExpiredErases)
                    m_expiredErases[it->first] = request.device;
                else if (type == "FieldUpdate") {
                    // The file was set on the device by UpdateFirmware; clearing it ends the
                    // update that got no answer. Only a device that is not a master gets a report
                    // from here.
                    SetFirmwareFile(request.device, "");
                    if (!IsMaster(request.device))
                        reports.push_back({request.device, kStepFirmware, IDS_FIRMWARE_TIMEOUT});
                }
            }
            // The reference named request points into the record destroyed here, so nothing may
            // use it after this line. The call returns the next valid iterator, which keeps the
            // loop going.
            it = m_pending.erase(it);
        }
    }
    for (const Report& report : reports) {
        std::string text = ManagerText(report.text);
        if (report.step == kStepFirmware) {
            // The firmware update's request went unanswered: said on a line of its own and logged.
            text += '\n';
            text += ManagerText(IDS_NO_ANSWER);
            m_transfers.Log(report.device, kTransferFirmware, "failed: " + ManagerText(IDS_NO_ANSWER));
        }
        ReportOperationResult(report.device, report.step, 0, text);
    }
}

// ---- receiving

int CReaderManager::RXThread() {
    // The opening delay is a wait on the stop flag, so a stop during it ends the thread before a
    // socket is opened.
    if (m_rxThread.stop.WaitFor(m_timing.rxOpenDelayMs)) return 0;
    const uint16_t ports[2] = {ReceivePort(true), ReceivePort(false)};
    CUcp sockets[2];
    for (int i = 0; i < 2; ++i) {
        // Both ports or none: if the second is taken, the first is closed again, the user is told
        // which port is in use, and the thread ends with 1.
        if (sockets[i].OpenRx(ports[i])) continue;
        NotifyStatusText(FormatText(ManagerText(IDS_PORT_IN_USE), ports[i]));
        for (int j = 0; j < i; ++j) sockets[j].Close();
        return 1;
    }
    // Set only after both sockets are open, so a port conflict leaves it untouched.
    m_rxReady = true;

    char buffer[kReceiveBufferSize];
    while (!m_rxThread.stop.IsSet()) {
        for (int i = 0; i < 2; ++i) {
            // A flood on one port must not keep the thread from seeing its stop flag.
            while (!m_rxThread.stop.IsSet()) {
                // Cleared for each datagram, so a short message is not followed by the tail of a
                // longer one received before it.
                std::memset(buffer, 0, sizeof buffer);
                sockaddr_in sender{};
                const int count = sockets[i].Recv(buffer, sizeof buffer, &sender);
                // A count of zero or less ends the draining of this port. The loop depends on Recv
                // coming back when nothing is waiting; a blocking call here would starve the other
                // port and the stop check.
                if (count <= 0) break;
                try {
                    HandleMessage(buffer, count, sender);
                } catch (const std::exception& error) {
                    Ravik2::Trace(
                        "(EXCEPTION) Threw exception in CReaderManager::RXThread on port %u.Exception "
                        "\"%.255s\"\n",
                        static_cast<unsigned>(ports[i]), error.what());
                }
            }
        }
        // Both ports drained: wait for the next datagram on either, a bounded time.
        pollfd ready[2] = {{sockets[0].Handle(), POLLIN, 0}, {sockets[1].Handle(), POLLIN, 0}};
        // The result is not needed: after data, timeout or error alike, the loop looks at the stop
        // flag and tries both sockets again.
        poll(ready, 2, kReceiveWaitMs);
    }
    sockets[0].Close();
    sockets[1].Close();
    return 0;
}

}  // namespace RavikNG
