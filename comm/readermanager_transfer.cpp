// The device manager's side of the file transfers: the requests that prepare them (the server
// address, the update and erase requests), the jobs it queues for its transfer queue, and what
// it tells of the transfers under way.
#include <arpa/inet.h>

#include <cstring>

#include "comm/commtext.h"
#include "comm/espadevice.h"
#include "comm/firmwarefile.h"
#include "comm/managerutil.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/pcaptftp.h"
#include "comm/readermanager.h"
#include "comm/rfmaster.h"
#include "comm/tftp.h"
#include "core/cache.h"
#include "core/files.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "core/trace.h"

namespace RavikNG {

using namespace Ravik2::RecordType;

// ---- requests that prepare a transfer

std::string CReaderManager::DeviceUpdateRefusal(uint32_t id, const std::string& type) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return {};
    // An empty text means there is no objection. A device that has its own master needs that
    // master to be a CRFReader object; UpdateFirmware relies on this when it uses the result of
    // its cast.
    const CNGDevice* device = FindDevice(id);
    if (!device) return ManagerText(type == Lf ? IDS_UPGRADE_LF_DEVICE : IDS_UPGRADE_NO_MASTER);
    const uint32_t master = device->GetMasterId();
    if (master != id && !dynamic_cast<CRFReader*>(FindDevice(master)))
        return ManagerText(IDS_UPGRADE_NO_MASTER);
    return {};
}

std::string CReaderManager::FirmwareUpdateRefusal(uint32_t id, const std::string& path) {
    std::string type;
    m_store.GetProgramId(type, id);
    // The whole file is checked as the transfer will check it, outside the lock (a firmware
    // file may be large).
    if (std::string refusal = FirmwareFileRefusal(path, type); !refusal.empty()) return refusal;
    return DeviceUpdateRefusal(id, type);
}

// Sends two requests in order: first the server address, where the device takes one, then the
// update itself. True means that the update was requested, not that it is done; the outcome
// arrives later.
bool CReaderManager::UpdateFirmware(uint32_t id, const std::string& requestId, const std::string& path,
                                    std::string* error) {
    // The caller shows the refusals: no message box opens while the process lock is held.
    const auto refuse = [&](const std::string& text) {
        m_transfers.Log(id, kTransferFirmware, "refused: " + text + " (file " + path + ")");
        if (error) *error = text;
        return false;
    };
    std::string type;
    m_store.GetProgramId(type, id);
    // Refused before the device is told anything.
    if (const std::string refusal = FirmwareFileRefusal(path, type); !refusal.empty()) return refuse(refusal);
    // Held from the device check to the last request, so the objects found below are the ones that
    // were checked. SendRequest takes the same lock again inside it.
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    if (const std::string refusal = DeviceUpdateRefusal(id, type); !refusal.empty()) return refuse(refusal);
    CNGDevice* device = FindDevice(id);
    CKeyValueMessage message;
    const uint32_t master = device->GetMasterId();
    if (master == id) {
        // The record type and the object's class must agree, or nothing is sent: an RfReader
        // record needs a CRFReader object, and an Espa record must not have one. A master of
        // another type skips the server address and goes straight to the update.
        if (type == RfReader || type == Espa) {
            auto* network = dynamic_cast<CNetworkMaster*>(device);
            if (!network || (type == RfReader) != (dynamic_cast<CRFReader*>(device) != nullptr)) return false;
            network->SetServerAddressRequest(message);
        }
        SendRequest(id, message, false);
    } else {
        // For a slave, the master reader builds the server address message, but the request is
        // sent under the slave's own id. The cast was already proven by DeviceUpdateRefusal under
        // this lock.
        auto* reader = dynamic_cast<CRFReader*>(FindDevice(master));
        reader->SetServerAddressRequest(message);
        SendRequest(id, message, false);
    }
    // Set before the update request goes out, so the path is in place when the device answers.
    // ExpirePendingRequests clears it if no answer comes.
    device->SetFirmwareFile(path);
    CKeyValueMessage update;
    device->BeginUpdateFirmware(requestId, path, update);
    SendRequest(id, update, false);
    m_transfers.Log(id, kTransferFirmware, "requested with file " + path);
    return true;
}

void CReaderManager::BeginLPImageDownload(uint32_t master, const std::string& requestId,
                                          const std::string& path, std::shared_ptr<const std::string> bytes) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNetworkMaster* network = nullptr;
    CNGDevice* device = FindDevice(master);
    // Record type and object class must both fit. A mismatch leaves network null and ends the
    // download before any state is changed.
    if (m_store.IsProgramId(master, RfReader))
        network = dynamic_cast<CRFReader*>(device);
    else if (m_store.IsProgramId(master, Espa))
        network = dynamic_cast<CEspaDevice*>(device);
    if (!network) {
        if (device && !m_store.IsProgramId(master, RfReader) && !m_store.IsProgramId(master, Espa)) {
            std::string name;
            m_store.GetRecordName(name, master);
            Ravik2::TraceObject(m_store, master, "Begin LP Image Download failed. Device:%s not support LP",
                                name.c_str());
        }
        return;
    }
    Ravik2::TraceObject(m_store, master, "Begin LP Image Download. File %s", path.c_str());
    // A late answer noted for an earlier erase is forgotten, so DownloadWaitReason does not report
    // it for this new download.
    m_lateErase.erase(master);
    device->SetLPImageFile(path);
    // Path and bytes are stored before the erase request is sent, because QueueTransfer takes the
    // bytes from the device object when the write is queued.
    device->SetLPImageBytes(std::move(bytes));
    CKeyValueMessage server;
    // The server address is sent only if the device object has one to send; the erase request
    // follows in either case.
    if (network->SetServerAddressRequest(server)) SendRequest(master, server, false);
    CKeyValueMessage erase;
    network->LocalProcEraseRequest(requestId, path, erase);
    SendRequest(master, erase, false);
}

void CReaderManager::RequestLPImageUpload(uint32_t id) {
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (lock.IsLocked()) {
            if (!FindDevice(id)) {
                // Released by hand before Fail, so the failure result does not go out under the
                // process lock.
                lock.Unlock();
                return m_transfers.Fail(id, kTransferImageRead, "the device has no device object");
            }
            DownloadRequest request;
            request.device = id;
            request.kind = kTransferImageRead;
            m_transfers.Push(std::move(request));
            m_transfers.Log(id, kTransferImageRead, "requested");
            return;
        }
    }
    // The read cannot be queued: its failure result goes out once the lock is released.
    m_transfers.Fail(id, kTransferImageRead, "the process lock was not had");
}

bool CReaderManager::RunningTransfer(uint32_t& device, uint32_t& kind) {
    // The transfer queue is asked first. If it has nothing running, a pending "LocalProc" erase
    // counts as an image write, since the write follows the erase. With several pending, the
    // lowest request id decides.
    if (m_transfers.Current(device, kind)) return true;
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    for (const auto& [id, pending] : m_pending)
        if (pending->type == "LocalProc") {
            device = pending->device;
            kind = kTransferImageWrite;
            return true;
        }
    return false;
}

// The erasing flag is written only once the lock is had and the device is not 0, so a caller
// should set it beforehand, as DownloadWaitReason does. It becomes true only for the erase stage,
// when no transfer for the device was found.
bool CReaderManager::DeviceTransfer(uint32_t device, uint32_t& kind, bool* erasing) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked() || device == 0) return false;
    if (erasing) *erasing = false;
    // A slave's transfer goes through its master: cut with it.
    if (m_transfers.Find([&](uint32_t id) { return id == device || GetMasterIdOf(id) == device; }, kind))
        return true;
    for (const auto& [id, pending] : m_pending)
        if (pending->device == device && pending->type == "LocalProc") {
            kind = kTransferImageWrite;
            if (erasing) *erasing = true;
            return true;
        }
    return false;
}

std::string CReaderManager::DownloadWaitReason(uint32_t master, DownloadWait* why) {
    uint32_t kind = 0;
    bool erasing = false;
    DownloadWait wait = DownloadWait::NoAnswer;
    // Only a write that is past its erase counts as still running. Example: with a pending erase
    // and no transfer, DeviceTransfer returns true with erasing set, so the else branch runs and,
    // with no entry in m_lateErase, the reason stays NoAnswer.
    if (DeviceTransfer(master, kind, &erasing) && kind == kTransferImageWrite && !erasing) {
        wait = DownloadWait::Writing;
    } else {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (lock.IsLocked() && m_lateErase.count(master) != 0) wait = DownloadWait::AnsweredLate;
    }
    if (why) *why = wait;
    return ManagerText(wait == DownloadWait::Writing        ? IDS_LP_STILL_RUNNING
                       : wait == DownloadWait::AnsweredLate ? IDS_ANSWERED_LATE
                                                            : IDS_NO_ANSWER);
}

// ---- the queue

void CReaderManager::QueueTransfer(uint32_t device, const std::string& path, uint32_t kind) {
    Ravik2::TraceObject(m_store, device, "Start download firmaware");
    // The failure text is only noted inside the block and sent after it; a job that was queued
    // returns from within.
    std::string refused;
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        DownloadRequest request;
        request.device = device;
        request.kind = kind;
        request.path = path;
        if (!lock.IsLocked()) {
            refused = "the process lock was not had";
        } else if (CNGDevice* object = FindDevice(device); !object) {
            refused = "the device has no device object";
        } else {
            // The image is picked up at queue time under the lock, so the job carries the bytes
            // the device object held at that moment.
            if (kind == kTransferImageWrite) request.bytes = object->GetLPImageBytes();
            m_transfers.Push(std::move(request));
            return;
        }
    }
    // The result goes out once the lock is released.
    m_transfers.Fail(device, kind, refused);
}

size_t CReaderManager::QueuedTransferCount() {
    return m_transfers.Count();
}

// Runs a single step on the calling thread, whereas TFtpThread hands its whole thread to the
// queue.
void CReaderManager::RunTransferStep() {
    m_transfers.RunStep();
}

int CReaderManager::TFtpThread() {
    return m_transfers.ThreadBody();
}

void CReaderManager::SetTftpClientFactory(TftpClientFactory factory) {
    m_transfers.SetTftpClientFactory(std::move(factory));
}

}  // namespace RavikNG
