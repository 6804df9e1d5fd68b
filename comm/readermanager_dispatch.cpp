// The device manager's handling of incoming datagrams, the synchronisation steps, the notices
// to the user interface and the device scan.
#include <arpa/inet.h>
#include <strings.h>

#include <cstring>

#include "comm/commtext.h"
#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/managerutil.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/readermanager.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/fielddecl.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/texts.h"
#include "core/trace.h"

namespace RavikNG {

using namespace Ravik2::RecordType;

// ---- notices

template <class Fn>
void CReaderManager::WithSink(Fn fn) {
    // A notice never goes out under the process-wide lock: a window that handles it may need the
    // lock itself.
    if (CLPSingleLock::OwnerThreadId() == CLPSingleLock::CurrentThreadId())
        Ravik2::Trace("CReaderManager -- notice sent while the process lock is held");
    // The mutex stays held while the sink runs, so the sink cannot be replaced in the middle of a
    // notice. It is not recursive: a sink must not send another notice or call SetNotifyWindow
    // from inside its handler on the same thread.
    std::lock_guard<std::mutex> guard(m_sinkMutex);
    // With no sink set, the notice is dropped and not kept for later.
    if (m_sink) fn(*m_sink);
}

// This waits for a notice in progress. Once it returns, the previous sink gets no further calls
// and may be destroyed; until then the owner must keep it alive. Null switches notices off.
void CReaderManager::SetNotifyWindow(INoticeSink* notifyWindow) {
    std::lock_guard<std::mutex> guard(m_sinkMutex);
    m_sink = notifyWindow;
}

void CReaderManager::NotifyDeviceListChanged(uint32_t id, uint32_t change) {
    // Capturing by reference works because WithSink runs the function before it returns and does
    // not store it.
    WithSink([&](INoticeSink& sink) { sink.DeviceListChanged(id, change); });
}

void CReaderManager::NotifyDeviceReply(const std::string& text) {
    WithSink([&](INoticeSink& sink) { sink.DeviceReply(text); });
}

void CReaderManager::NotifyBadgeHeard(BadgeEvent event) {
    WithSink([&](INoticeSink& sink) { sink.BadgeHeard(event); });
}

void CReaderManager::NotifyScanResult(DeviceScanResult result) {
    WithSink([&](INoticeSink& sink) { sink.ScanResult(result); });
}

void CReaderManager::NotifyStatusText(const std::string& text) {
    WithSink([&](INoticeSink& sink) { sink.StatusText(text); });
}

// ---- device scan

void CReaderManager::DeviceScan() {
    // Answers come back through HandleMessage as "DeviceInfo" with the subtype "DeviceScan" and
    // end in HandleScanReply.
    CKeyValueMessage message;
    message.SetName("Ravik");
    message.SetString("Type", "DeviceScan");
    message.SetString("Source", HostNameOrBroadcast());
    const std::vector<std::string> addresses = LocalAdapterAddresses();
    // Only the first adapter address is offered for replies; on a host without one the field is
    // sent empty.
    message.SetString("ReplyIP", addresses.empty() ? std::string() : addresses.front());
    message.SetULong("ReplyPort", ReceivePort(true));
    // Id 0 stands for no particular device, hence the broadcast.
    SendRequest(0, message, true);
}

// ---- synchronisation

void CReaderManager::SyncDevice(uint32_t id, int step) {
    m_sync.SyncDevice(id, step);
}

// The callers here pass 1 for a step that succeeded and 0 for one that failed, with the text to
// show the user.
void CReaderManager::ReportOperationResult(uint32_t id, uint32_t step, uint32_t result,
                                           const std::string& text) {
    m_sync.Report(id, step, result, text);
}

void CReaderManager::NotifyOperationResult(uint32_t id, const StepResult& result) {
    WithSink([&](INoticeSink& sink) { sink.OperationResult(id, result); });
}

// ---- dispatch

void CReaderManager::HandleMessage(const char* text, int length, const sockaddr_in& sender) {
    // The text needs no terminator: of 200 bytes with a zero at index 120, 120 characters are
    // parsed, and without a zero all 200 are.
    if (!text || length <= 0) return;
    // The parser sees what arrived and nothing beyond it.
    const std::string received(text, strnlen(text, static_cast<size_t>(length)));
    CKeyValueMessage message;
    if (!message.FromText(received)) {
        Ravik2::Trace("CReaderManager::HandleMessage::Fail to parse reader message\n");
        return;
    }
    if (message.GetName() != "Ravik") return;

    const std::string deviceIdText = message.GetString("DeviceId");
    const std::string type = message.GetString("Type");
    const std::string subtype = message.GetString("Subtype");
    const std::string requestId = message.GetString("RequestId");

    // Zero means that no record has this id. An unknown device is let through because a scan may
    // be what finds it, whereas an id that does not convert to a neuron ends the handling at once.
    uint32_t device = 0;
    if (!deviceIdText.empty()) {
        const uint64_t neuron = MacTextToNeuron(deviceIdText);
        if (neuron == 0) return;
        device = m_store.FindByNeuron(neuron);
    }

    // There is no return here: after the notice, a badge message still goes through the request
    // matching and event dispatch below.
    if (device != 0 && type == "BadgeMessage") {
        BadgeEvent event;
        if (ParseBadgeMessage(device, message, event)) NotifyBadgeHeard(event);
    }

    // A slave's message names its master in HostMAC, and the stored master is brought up to date
    // before the message is acted on. If the master cannot be resolved the message goes no
    // further. Badge messages are exempt, so a badge is reported even then.
    if (device != 0 && type != "BadgeMessage" && IsKnownSlave(device)) {
        if (!FollowMaster(device, message.GetString("HostMAC"))) return;
    }

    // This must come before the test for an unknown device, or scan answers from devices without a
    // record would be lost. A scan answer from a known device carries on below; a power-up notice
    // ends here in either case.
    if (type == "DeviceInfo") {
        if (subtype == "DeviceScan") {
            if (!HandleScanReply(message, sender)) return;
        } else if (subtype == "PowerUp") {
            if (device != 0) HandlePowerUp(device, message);
            return;
        }
    }

    if (device == 0) return;
    if (!requestId.empty()) {
        // Replies to requests that were never sent, already answered or already expired are dropped.
        std::unique_ptr<PendingRequest> pending = TakePendingRequest(requestId, device);
        // The look-up takes the device as well as the request id, so both have to fit. Before the
        // answer is dropped, NoteLateErase checks whether it belongs to an erase whose wait had
        // run out.
        if (!pending) {
            NoteLateErase(requestId, device);
            return;
        }
        // False comes back only when the device reports its local processing as disabled; the
        // event dispatch is then skipped.
        if (!HandleReply(*pending, message, requestId, received)) return;
    }
    // Messages without a request id arrive here directly, answered requests after HandleReply.
    DispatchDeviceEvent(device, message);
}

void CReaderManager::NoteLateErase(const std::string& requestId, uint32_t device) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    // The entry must name the same device, so an answer from another one leaves it in place. A
    // match is removed, which makes the trace appear once per expired erase, and the device is
    // remembered as having answered late.
    const auto it = m_expiredErases.find(requestId);
    if (it == m_expiredErases.end() || it->second != device) return;
    m_expiredErases.erase(it);
    m_lateErase.insert(device);
    Ravik2::TraceObject(m_store, device,
                        "The erase answer came after its wait had ended: the image was not sent\n");
}

bool CReaderManager::FollowMaster(uint32_t slave, const std::string& hostMac) {
    const uint64_t neuron = MacTextToNeuron(hostMac);
    // Unreadable HostMAC text says nothing about the master, so the stored one is kept.
    if (neuron == 0) {
        Ravik2::TraceObject(m_store, slave, "Invalid master neuron %s \n", hostMac.c_str());
        return false;
    }
    const uint32_t master = m_store.FindByNeuron(neuron);
    if (master == 0) {
        Ravik2::TraceObject(m_store, slave, "Master is unknown %s \n", hostMac.c_str());
        // Here the text is a valid id but no record has it. The old master is cleared, since the
        // slave now evidently reports through another device.
        m_store.SetInt(slave, Ravik2::Key::MasterId, 0);
        return false;
    }
    const uint32_t current = GetMasterIdOf(slave);
    // For example, a slave with master 5 whose message names device 7 gets 7 stored; if it already
    // had 7, nothing is written.
    if (current == 0 || current != master) {
        std::string name;
        m_store.GetRecordName(name, master);
        Ravik2::TraceObject(m_store, slave, "Change master to %s \n", name.c_str());
        m_store.SetULong(slave, Ravik2::Key::MasterId, master);
    }
    return true;
}

namespace {

// Why no device can be what a scan answer reports; empty when one can.
std::string ScanAnswerRefusal(const MasterNetwork& network, const std::string& type,
                              const std::string& deviceId, const std::string& address) {
    // What the answer says is checked as the store would hold it: the id's digits as a
    // "Neuron", a master's address as its "IpAdress" on the subnet of the adapter that holds it.
    const std::string record = type + " " + Ravik2::ShownValue(deviceId);
    // A type without a declared neuron field cannot be checked and is not refused.
    const Ravik2::FieldDecl* id = Ravik2::FindFieldDecl(type, Ravik2::Key::Neuron);
    if (!id) return {};
    std::string digits;
    // "00:1A:2B:3C:4D:5E" is checked as "001A2B3C4D5E". Text that is no valid MAC leaves the
    // digits empty and is checked as it came, so the verdict speaks of what the device sent.
    if (Ravik2::IsValidMac(deviceId))
        for (const char c : deviceId)
            if (c != ':') digits += c;
    const Ravik2::FieldVerdict idVerdict =
        Ravik2::CheckField(*id, record, digits.empty() ? deviceId : digits);
    if (!idVerdict) return idVerdict.reason;
    // Only these two types are checked for an address; for the others the id decides alone.
    if (type != RfReader && type != Espa) return {};
    const Ravik2::FieldDecl* ip = Ravik2::FindFieldDecl(type, Ravik2::Key::IpAdress);
    uint32_t value = 0;
    // The parsed number serves only to find the mask of the adapter's subnet. The check itself
    // gets the address as text.
    Ravik2::ParseIPv4Value(address, value);
    // The declaration is copied because the two stricter settings apply to scan answers only and
    // must not change the shared one.
    Ravik2::FieldDecl own = *ip;
    own.zeroIsNone = false;  // a master that answers has an address: 0.0.0.0 is none
    own.empty = Ravik2::WhenEmpty::Refused;
    const Ravik2::FieldVerdict ipVerdict =
        Ravik2::CheckField(own, record, address, LocalMaskAround(network, value));
    return ipVerdict ? std::string() : ipVerdict.reason;
}

}  // namespace

bool CReaderManager::HandleScanReply(const CKeyValueMessage& message, const sockaddr_in& sender) {
    const std::string deviceId = message.GetString("DeviceId");
    const std::string deviceType = message.GetString("DeviceType");
    const std::string deviceIp = message.GetString("DeviceIP");
    const std::string hostMac = message.GetString("HostMAC");
    // An id is required, plus at least one of the device's address and its master's MAC. False
    // makes HandleMessage drop the message.
    if (deviceId.empty() || (deviceIp.empty() && hostMac.empty())) {
        Ravik2::Trace("Invalid Device Scan message\n");
        return false;
    }
    DeviceScanResult result;
    CopyField(result.DeviceId, deviceId);
    CopyField(result.HostMAC, hostMac);
    if (!deviceIp.empty()) {
        CopyField(result.DeviceIP, deviceIp);
    } else if (sender.sin_addr.s_addr != 0) {
        // Without a DeviceIP the datagram's source address is shown instead. The buffer holds the
        // longest dotted address with its terminator, and its zero fill leaves empty text should
        // the conversion fail.
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &sender.sin_addr, dotted, sizeof dotted);
        CopyField(result.DeviceIP, dotted);
    }
    CopyField(result.DeviceType, deviceType);
    CopyField(result.SoftwareVersion, message.GetString("SoftwareVersion"));
    // This has to follow the choice of address, because it checks the fallback too. A refused
    // answer is still reported, with its reason.
    CopyField(result.Refusal, ScanAnswerRefusal(m_services.network, deviceType, deviceId, result.DeviceIP));
    if (deviceType == RfReader || deviceType == Espa) {
        result.LocalProc = static_cast<uint32_t>(message.GetInt("LocalProc"));
        const std::string serverIp = message.GetString("ServerIP");
        if (deviceIp != "1.1.1.1" && !serverIp.empty()) {
            bool local = false;
            // The host may have several addresses, and a match with one of them is enough to count
            // the server as this one.
            for (const std::string& address : GetLocalAddresses())
                if (strcasecmp(address.c_str(), serverIp.c_str()) == 0) local = true;
            result.ForeignServer = local ? 0 : 1;
        }
    }
    NotifyScanResult(result);
    return true;
}

void CReaderManager::HandlePowerUp(uint32_t device, const CKeyValueMessage& message) {
    const std::string version = message.GetString("SoftwareVersion");
    // This matches only at the start of the version: "IAP 2" qualifies, "2 IAP" does not. The
    // address change is sent before the firmware is queued.
    if (version.rfind("IAP", 0) == 0) {
        SetDeviceAddress(device, 1, 0);
        const std::string firmware = GetFirmwareFile(device);
        if (!firmware.empty()) {
            QueueTransfer(device, firmware, kTransferFirmware);
            // Cleared once queued, so that another such power-up does not queue the same file
            // again.
            SetFirmwareFile(device, "");
        }
    }
    uint32_t changeFirmware = 0;
    m_store.GetULong(device, Ravik2::Key::ChangeFirmware, changeFirmware);
    // Here "IAP" anywhere in the version blocks the step, and the flag then stays set for a later
    // power-up. It is cleared before synchronisation starts, so the next power-up does not start
    // it again.
    if (changeFirmware != 0 && version.find("IAP") == std::string::npos) {
        m_store.SetInt(device, Ravik2::Key::ChangeFirmware, 0);
        // A master starts with its address; a slave goes straight to reading its parameters.
        SyncDevice(device, IsMaster(device) ? kStepAddress : kStepParametersRead);
    }
}

bool CReaderManager::HandleReply(const PendingRequest& pending, const CKeyValueMessage& reply,
                                 const std::string& requestId, const std::string& received) {
    Ravik2::Trace("Device replay to request id [%s] , request type [%s]", requestId.c_str(),
                  pending.type.c_str());
    // The raw text is passed on for each matched answer, including types that need no further work
    // below.
    NotifyDeviceReply(received);

    const std::string type = pending.type;
    const uint32_t device = pending.device;
    // The last condition looks at the reply, the others at the request. An address answer is
    // therefore processed only when the request was an "IPChangeRequest" and the reply's subtype
    // is "IPChange".
    const bool handled = type == "SetParams" || type == "GetParams" || type == "LocalProc" ||
                         type == "FieldUpdate" || reply.GetString("Subtype") == "IPChange";
    // The device may have gone while the request was waiting. True still lets the event dispatch
    // run.
    if (!handled || !DeviceExists(device)) return true;

    if (type == "SetParams") {
        m_sync.Passed(device, kStepParametersSent);
    } else if (type == "GetParams") {
        std::string error;
        if (HandleParametersReply(device, reply, error))
            m_sync.Passed(device, kStepParametersRead);
        else
            ReportOperationResult(device, kStepParametersRead, 0, error);
    } else if (type == "IPChangeRequest") {
        // The version is stored before the address is checked, so it is kept even if the check
        // fails.
        const std::string version = reply.GetString("SoftwareVersion");
        if (!version.empty()) m_store.SetString(device, Ravik2::Key::SoftwareVersion, version);
        std::string error;
        if (HandleAddressReply(device, reply, error)) {
            m_sync.Passed(device, kStepAddress, error);
        } else {
            ReportOperationResult(device, kStepAddress, 0, error);
        }
    } else if (type == "LocalProc") {
        // Only an explicit "0" stops the upload; a missing field or another value goes on to queue
        // the image. The device's id stands in for a record without a name.
        if (reply.GetString("LocalProcEnabled") == "0") {
            std::string name;
            m_store.GetRecordName(name, device);
            if (name.empty()) name = reply.GetString("DeviceId");
            const std::string text = FormatText(ManagerText(IDS_LOCALPROC_DISABLED), name.c_str());
            Ravik2::Trace("%s", text.c_str());
            ReportOperationResult(device, kStepImageWrite, 0, text);
            return false;
        }
        QueueTransfer(device, GetLPImageFile(device), kTransferImageWrite);
    } else if (type == "FieldUpdate") {
        // An update is answered in two stages: a reply without a result makes the firmware file go
        // out, and one with a result closes the update.
        const std::string result = reply.GetString("Result");
        if (result.empty()) {
            QueueTransfer(device, GetFirmwareFile(device), kTransferFirmware);
        } else {
            // The file is forgotten on success and failure alike, so a later power-up does not
            // send it again.
            SetFirmwareFile(device, "");
            // Case is ignored, so "SUCCESS" passes. Any other text, such as "Busy", is reported as
            // a failure with that text as the reason.
            if (strcasecmp(result.c_str(), "Success") == 0) {
                m_transfers.Log(device, kTransferFirmware, "done: the device reports " + result);
                ReportOperationResult(device, kStepFirmware, 1, result);
            } else {
                const std::string reason = FormatResourceString(IDS_DEVICE_REFUSED, {result});
                m_transfers.Log(device, kTransferFirmware, "failed: " + reason);
                std::string text = ManagerText(IDS_FIRMWARE_UPDATE_FAILED);
                text += '\n';
                text += reason;
                ReportOperationResult(device, kStepFirmware, 0, text);
            }
        }
    }
    return true;
}

}  // namespace RavikNG
