// The device manager's file transfers: firmware and local-processing images written to devices
// and images read back from masters, run by the transfer thread one at a time over TFTP, and
// the requests that prepare them.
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

namespace {

constexpr uint16_t kTftpPort = 69;
constexpr int kConnectionAttempts = 3;
constexpr int kPasses = 2;

// Texts of the failed transfers, by kind.
constexpr int kFailureText[3] = {IDS_FIRMWARE_TRANSFER_FAILED, IDS_IMAGE_WRITE_FAILED, IDS_IMAGE_READ_FAILED};
constexpr uint32_t kStepOfKind[3] = {kStepFirmware, kStepImageWrite, kStepImageRead};
constexpr const char* kKindName[3] = {"firmware update", "image download", "image upload"};

// The datagram that resets a device's TFTP service between passes: the default administrator
// password and its NUL.
constexpr char kTftpResetDatagram[] = "]`";

// "0011AABBCCDD" as "00:11:AA:BB:CC:DD".
std::string WithColons(const std::string& neuron) {
    std::string out;
    for (size_t i = 0; i < neuron.size(); ++i) {
        if (i && i % 2 == 0) out += ':';
        out += neuron[i];
    }
    return out;
}

// Why a file to be written cannot be read, for the operator.
std::string FileReason(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno == ENOENT ? ManagerText(IDS_FILE_MISSING)
                               : FormatResourceString(IDS_FILE_UNREADABLE, {std::strerror(errno)});
    std::fclose(file);
    return ManagerText(IDS_FILE_EMPTY);
}

}  // namespace

void CReaderManager::LogTransfer(uint32_t device, uint32_t kind, const std::string& what) {
    std::string name;
    m_store.GetRecordName(name, device);
    Ravik2::Trace("Transfer: %s of %s (%u) %s", kKindName[kind <= kTransferImageRead ? kind : 0],
                  name.c_str(), static_cast<unsigned>(device), what.c_str());
}

void CReaderManager::FailTransfer(uint32_t device, uint32_t kind, const std::string& why,
                                  const std::string& reason) {
    if (kind > kTransferImageRead) kind = kTransferFirmware;
    Ravik2::TraceObject(m_store, device, "Fail to download firmaware cause : %s\n", why.c_str());
    LogTransfer(device, kind, "failed: " + (reason.empty() ? why : reason + " (" + why + ")"));
    std::string text = ManagerText(kFailureText[kind]);
    if (!reason.empty()) {
        text += '\n';
        text += reason;
    }
    ReportOperationResult(device, kStepOfKind[kind], 0, text);
}

void CReaderManager::SetTftpClientFactory(TftpClientFactory factory) {
    m_tftpFactory = std::move(factory);
}

// The client's waits end on the transfer thread's stop request, so that stopping the threads
// never waits for a silent device, and when the device is deleted.
std::unique_ptr<Ravik2::CTFTPClient> CReaderManager::CreateTftpClient(uint32_t device, const std::string& mac,
                                                                      const std::string& ip) {
    const Ravik2::TftpCancelCheck cancel = [this] { return m_transferThread.stop.IsSet() || m_runningCut; };
    std::unique_ptr<Ravik2::CTFTPClient> client =
        m_tftpFactory
            ? m_tftpFactory(device, mac, ip, kTftpPort)
            : Ravik2::CreateTftpClient(m_services.pcap, device, mac, ip, kTftpPort, cancel, &m_store);
    if (client) {
        client->SetCancelCheck(cancel);
        client->SetTraceStore(&m_store);
    }
    return client;
}

// ---- requests that prepare a transfer

std::string CReaderManager::DeviceUpdateRefusal(uint32_t id, const std::string& type) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return {};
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

bool CReaderManager::UpdateFirmware(uint32_t id, const std::string& requestId, const std::string& path,
                                    std::string* error) {
    // The caller shows the refusals: no message box opens while the process lock is held.
    const auto refuse = [&](const std::string& text) {
        LogTransfer(id, kTransferFirmware, "refused: " + text + " (file " + path + ")");
        if (error) *error = text;
        return false;
    };
    std::string type;
    m_store.GetProgramId(type, id);
    // Refused before the device is told anything.
    if (const std::string refusal = FirmwareFileRefusal(path, type); !refusal.empty()) return refuse(refusal);
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    if (const std::string refusal = DeviceUpdateRefusal(id, type); !refusal.empty()) return refuse(refusal);
    CNGDevice* device = FindDevice(id);
    CKeyValueMessage message;
    const uint32_t master = device->GetMasterId();
    if (master == id) {
        if (type == RfReader || type == Espa) {
            auto* network = dynamic_cast<CNetworkMaster*>(device);
            if (!network || (type == RfReader) != (dynamic_cast<CRFReader*>(device) != nullptr)) return false;
            network->SetServerAddressRequest(message);
        }
        SendRequest(id, message, false);
    } else {
        auto* reader = dynamic_cast<CRFReader*>(FindDevice(master));
        reader->SetServerAddressRequest(message);
        SendRequest(id, message, false);
    }
    device->SetFirmwareFile(path);
    CKeyValueMessage update;
    device->BeginUpdateFirmware(requestId, path, update);
    SendRequest(id, update, false);
    LogTransfer(id, kTransferFirmware, "requested with file " + path);
    return true;
}

void CReaderManager::BeginLPImageDownload(uint32_t master, const std::string& requestId,
                                          const std::string& path, std::shared_ptr<const std::string> bytes) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNetworkMaster* network = nullptr;
    CNGDevice* device = FindDevice(master);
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
    m_lateErase.erase(master);
    device->SetLPImageFile(path);
    device->SetLPImageBytes(std::move(bytes));
    CKeyValueMessage server;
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
                lock.Unlock();
                return FailTransfer(id, kTransferImageRead, "the device has no device object");
            }
            DownloadRequest request;
            request.device = id;
            request.kind = kTransferImageRead;
            m_downloads.push_back(request);
            LogTransfer(id, kTransferImageRead, "requested");
            return;
        }
    }
    // The read cannot be queued: its failure result goes out once the lock is released.
    FailTransfer(id, kTransferImageRead, "the process lock was not had");
}

bool CReaderManager::RunningTransfer(uint32_t& device, uint32_t& kind) {
    if (const uint32_t running = m_runningDevice.load()) {
        device = running;
        kind = m_runningKind.load();
        return true;
    }
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    if (!m_downloads.empty()) {
        device = m_downloads.front().device;
        kind = m_downloads.front().kind;
        return true;
    }
    for (const auto& [id, pending] : m_pending)
        if (pending->type == "LocalProc") {
            device = pending->device;
            kind = kTransferImageWrite;
            return true;
        }
    return false;
}

bool CReaderManager::DeviceTransfer(uint32_t device, uint32_t& kind, bool* erasing) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked() || device == 0) return false;
    // A slave's transfer goes through its master: cut with it.
    const auto concerns = [&](uint32_t id) { return id == device || GetMasterIdOf(id) == device; };
    if (erasing) *erasing = false;
    if (const uint32_t running = m_runningDevice.load(); running && concerns(running)) {
        kind = m_runningKind.load();
        return true;
    }
    for (const DownloadRequest& queued : m_downloads)
        if (concerns(queued.device)) {
            kind = queued.kind;
            return true;
        }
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

// ---- the transfer step

// One transfer job as the transfer thread runs it, and what its phases find out.
struct CReaderManager::TransferRun {
    uint32_t device = 0;
    uint32_t kind = 0;                         // kTransferFirmware, kTransferImageWrite or kTransferImageRead
    std::string path;                          // the file to write; empty for a read
    std::string name;                          // the device's name as the job started
    std::shared_ptr<const std::string> bytes;  // what to write in place of the file's bytes
    std::string type;                          // the device's program id
    std::string ip;        // the address the transfer goes to: the device's, or its master's
    std::string mac;       // the hardware address of the device, or of its master
    uint32_t packets = 0;  // the file's 512-byte pieces, for the log and the progress lines
    std::unique_ptr<Ravik2::CTFTPClient> client;
    int status = Ravik2::TFTP_STEP_ERROR;  // the client's last step
    bool done = false;                     // the whole file went
};

void CReaderManager::RunTransferStep() {
    DownloadRequest job;
    TransferRun run;
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked() || m_downloads.empty()) return;
        job = m_downloads.front();
        m_downloads.pop_front();
        m_runningKind = job.kind;
        m_runningDevice = job.device;
        m_runningCut = false;
        m_store.GetRecordName(run.name, job.device);
    }
    struct Running {
        std::atomic<uint32_t>& device;
        ~Running() { device = 0; }
    } running{m_runningDevice};
    // Every job that cannot run ends with a failure result, so nobody waits for one in vain.
    run.device = job.device;
    run.kind = job.kind <= kTransferImageRead ? job.kind : kTransferFirmware;
    run.path = job.path;
    run.bytes = job.bytes;
    if (!FindTransferAddress(run) || !CheckTransferFile(run)) return;

    LogTransfer(run.device, run.kind,
                std::string("started") + (run.path.empty() ? "" : " with file " + run.path));
    run.client = CreateTftpClient(run.device, run.mac, run.ip);
    if (!run.client)
        return FailTransfer(run.device, run.kind,
                            m_transferThread.stop.IsSet() ? "cancelled" : "the TFTP client cannot be set up");
    run.client->SetExpectedPid(run.type);
    if (RunTransferPasses(run)) ReportTransfer(run);
}

bool CReaderManager::FindTransferAddress(TransferRun& run) {
    const uint32_t device = run.device;
    if (!DeviceExists(device)) {
        Ravik2::Trace("CReaderManager::TFtpThread::Device %d. cause: Fail to find reader info\n",
                      static_cast<int>(device));
        FailTransfer(device, run.kind, "the device was deleted while its job waited");
        return false;
    }
    in_addr address{};
    if (!GetDeviceIpAddress(device, address) || address.s_addr == 0) {
        Ravik2::TraceObject(m_store, device,
                            "CReaderManager::TFtpThread::Device %d.cause: Fail to find reader master\n",
                            static_cast<int>(device));
        FailTransfer(device, run.kind, "no address");
        return false;
    }
    m_store.GetProgramId(run.type, device);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, ip, sizeof ip);
    run.ip = ip;
    std::string neuron;
    m_store.GetNeuron(neuron, IsKnownSlave(device) ? GetMasterIdOf(device) : device);
    run.mac = WithColons(neuron);
    return true;
}

bool CReaderManager::CheckTransferFile(TransferRun& run) {
    const uint32_t device = run.device;
    if (run.kind != kTransferImageRead) {
        const uint64_t size = run.bytes ? run.bytes->size() : Ravik2::GetFileSize(run.path);
        if (size == 0) {
            Ravik2::TraceObject(
                m_store, device,
                "CReaderManager::TFtpThread::Fail downloading firmware , file name %s , size %d",
                run.path.c_str(), 0);
            FailTransfer(device, run.kind, "empty or unreadable file", FileReason(run.path));
            return false;
        }
        // Refused by the client's own count (a firmware file is sent without its header, and a
        // payload of a multiple of 512 bytes ends with an empty block): block numbers are 16 bits,
        // and a larger file would wrap and corrupt the device's copy.
        if (Ravik2::TftpWriteBlocks(size, run.kind == kTransferImageWrite) > Ravik2::kTftpMaxBlocks) {
            FailTransfer(device, run.kind,
                         "file of " + std::to_string(size) + " bytes needs more than 65535 blocks",
                         ManagerText(IDS_TOO_MANY_BLOCKS));
            return false;
        }
        run.packets =
            static_cast<uint32_t>(size / Ravik2::kTftpBlockSize + (size % Ravik2::kTftpBlockSize ? 1 : 0));
        Ravik2::TraceObject(m_store, device,
                            "CReaderManager::TFtpThread::start downloading firmware, file name %s , size %d",
                            run.path.c_str(), static_cast<int>(size));
    }
    Ravik2::TraceObject(m_store, device, "CReaderManager::TFtpThread::Number of packets , %d",
                        static_cast<int>(run.packets));
    return true;
}

bool CReaderManager::RunTransferPasses(TransferRun& run) {
    const auto stopping = [this] { return m_transferThread.stop.IsSet() || m_runningCut; };
    try {
        for (int pass = 1; pass <= kPasses && !run.done && !stopping(); ++pass) {
            run.status = StartTransfer(run);
            if (run.status != Ravik2::TFTP_STEP_CONTINUE) {
                Ravik2::TraceObject(m_store, run.device,
                                    "CReaderManager::TftpRequest::fail to get connection");
                break;
            }
            Ravik2::TraceObject(m_store, run.device, "starting file transfer");
            StepTransfer(run);
            if (run.status == Ravik2::TFTP_STEP_DONE) {
                run.done = true;
            } else if (pass < kPasses && !stopping()) {
                Ravik2::TraceObject(m_store, run.device,
                                    "Fail to download firmaware::reset procedure and start attempt number %d",
                                    pass);
                run.client->SendRaw(kTftpResetDatagram, sizeof kTftpResetDatagram);
                run.client->Reset();
                m_transferThread.stop.WaitFor(m_timing.transferPauseMs);
            }
        }
    } catch (const std::exception& error) {
        run.client->Reset();
        run.client->Close();
        FailTransfer(run.device, run.kind, std::string("exception: ") + error.what());
        return false;
    }
    return true;
}

int CReaderManager::StartTransfer(TransferRun& run) {
    int status = Ravik2::TFTP_STEP_ERROR;
    for (int attempt = 0; attempt < kConnectionAttempts && status == Ravik2::TFTP_STEP_ERROR && !m_runningCut;
         ++attempt) {
        if (run.kind == kTransferImageRead) {
            Ravik2::TraceObject(m_store, run.device,
                                "CReaderManager::TFtpThread::GET::Attempt number %d to get connection",
                                attempt);
            run.client->SetSize(Ravik2::kTftpImageReadCapacity);
            status = run.client->StartRead("image.bin");
        } else {
            Ravik2::TraceObject(m_store, run.device,
                                "CReaderManager::TFtpThread::PUT::Attempt number %d to get connection",
                                attempt);
            status =
                run.client->StartWrite(run.path.c_str(), run.kind == kTransferImageWrite, run.bytes.get());
        }
        if (status == Ravik2::TFTP_STEP_BAD_FIRMWARE) {
            Ravik2::TraceObject(m_store, run.device, "CReaderManager::TftpRequest::Invalid firmaware file\n");
            break;
        }
        if (status == Ravik2::TFTP_STEP_ERROR && m_transferThread.stop.WaitFor(m_timing.transferPauseMs))
            break;
    }
    return status;
}

void CReaderManager::StepTransfer(TransferRun& run) {
    // A deleted device gets no further block.
    while (run.status == Ravik2::TFTP_STEP_CONTINUE && !m_transferThread.stop.IsSet() && !m_runningCut) {
        run.status = run.client->Step();
        const uint32_t block = run.client->GetBlockNumber();
        Ravik2::TraceObject(m_store, run.device, "Send Packet number %d", static_cast<int>(block));
        const int progress = Ravik2::TftpProgressPercent(block, run.packets);
        if (progress >= 0 && progress % 10 == 0)
            Ravik2::TraceObject(m_store, run.device, "Packets: %i , Bytes: %i", static_cast<int>(block),
                                static_cast<int>(run.client->GetBytesTransferred()));
    }
}

void CReaderManager::ReportTransfer(TransferRun& run) {
    // A device deleted meanwhile gets nothing more (no date and time, no end of update), and
    // its result says what happened.
    if (m_runningCut || (run.done && !DeviceExists(run.device))) return ReportDeletedTransfer(run);
    if (run.done && !ReportTransferDone(run)) return;
    run.client->Reset();
    run.client->Close();
    if (!run.done) ReportTransferFailure(run);
}

void CReaderManager::ReportDeletedTransfer(TransferRun& run) {
    // Ends a transfer still running at the device with a TFTP error.
    run.client->Reset();
    run.client->Close();
    const uint32_t kind = run.kind <= kTransferImageRead ? run.kind : kTransferFirmware;
    Ravik2::Trace("Transfer: %s of %s (%u) %s", kKindName[kind], run.name.c_str(),
                  static_cast<unsigned>(run.device),
                  run.done ? "done: the whole file went before the device was deleted"
                           : "cut: the device was deleted during the transfer");
    const int text = run.done ? IDS_TRANSFER_ENDED_BEFORE_DELETE : IDS_TRANSFER_CUT_BY_DELETE;
    ReportOperationResult(run.device, kStepOfKind[kind], run.done ? 1 : 0,
                          FormatResourceString(text, {run.name}));
}

bool CReaderManager::ReportTransferDone(TransferRun& run) {
    const uint32_t device = run.device;
    LogTransfer(device, run.kind, "done");
    if (run.kind == kTransferImageWrite) {
        m_transferThread.stop.WaitFor(m_timing.transferPauseMs);
        SendDateTime(device);
    } else if (run.kind == kTransferFirmware) {
        SendEndUpdateFirmware(device, run.path);
    }
    m_store.SetInt(device, Ravik2::Key::ChangeFirmware, 1);
    if (run.kind == kTransferFirmware) {
        if (IsMaster(device)) {
            Ravik2::TraceObject(m_store, device, "Download firmware completed successfully");
            ReportOperationResult(device, kStepFirmware, 1, ManagerText(IDS_FIRMWARE_DONE));
        } else {
            Ravik2::TraceObject(m_store, device, "TFTP process completed successfully");
        }
    } else if (run.kind == kTransferImageWrite) {
        Ravik2::TraceObject(m_store, device, "Download Local Processing completed successfully");
        ReportOperationResult(device, kStepImageWrite, 1, ManagerText(IDS_IMAGE_WRITTEN));
    } else if (StoreLPImage(device, run.client->GetBuffer(), run.client->GetBytesTransferred())) {
        Ravik2::TraceObject(m_store, device, "Upload Local Processing completed successfully");
        ReportOperationResult(device, kStepImageRead, 1, ManagerText(IDS_IMAGE_READ));
    } else {
        run.status = Ravik2::TFTP_STEP_ERROR;
        run.client->Reset();
        run.client->Close();
        FailTransfer(device, run.kind,
                     "the image read back is " + std::to_string(run.client->GetBytesTransferred()) +
                         " bytes, not a whole image");
        return false;
    }
    return true;
}

void CReaderManager::ReportTransferFailure(TransferRun& run) {
    if (run.status == Ravik2::TFTP_STEP_BAD_FIRMWARE) {
        const std::string refusal = FirmwareFileRefusal(run.path, run.type);
        return FailTransfer(run.device, run.kind, "invalid firmware file",
                            refusal.empty() ? ManagerText(IDS_BAD_CHECKSUM) : refusal);
    }
    // Stopped mid-transfer: the device holds a partial copy, reported as a failure.
    if (m_transferThread.stop.IsSet())
        return FailTransfer(run.device, run.kind, "cancelled: the transfer was cut before its end");
    const std::string error = run.client->GetLastError();
    FailTransfer(run.device, run.kind, error,
                 run.client->PeerRefused() ? FormatResourceString(IDS_DEVICE_REFUSED, {error})
                                           : ManagerText(IDS_NO_ANSWER));
}

}  // namespace RavikNG
