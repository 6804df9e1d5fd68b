// The device manager's file transfers: firmware and local-processing images written to devices
// and images read back from masters, run by the transfer thread one at a time over TFTP, and
// the requests that prepare them.
#include <arpa/inet.h>

#include <cstring>

#include "comm/commtext.h"
#include "comm/espadevice.h"
#include "comm/managerutil.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/pcaptftp.h"
#include "comm/readermanager.h"
#include "comm/rfmaster.h"
#include "comm/tftp.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/trace.h"
#include "core/utils.h"

namespace RavikNG {

using namespace Ravik2::RecordType;

namespace {

constexpr uint16_t kTftpPort = 69;
constexpr int kConnectionAttempts = 3;
constexpr int kPasses = 2;

// Texts of the failed transfers, by kind.
constexpr int kFailureText[3] = {IDS_FIRMWARE_TRANSFER_FAILED, IDS_IMAGE_WRITE_FAILED, IDS_IMAGE_READ_FAILED};
constexpr uint32_t kStepOfKind[3] = {3, 2, 1};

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

}  // namespace

void CReaderManager::FailTransfer(uint32_t device, uint32_t kind, const std::string& why, int text) {
    if (kind > kTransferImageRead) kind = kTransferFirmware;
    Ravik2::TraceObject(device, "Fail to download firmaware cause : %s\n", why.c_str());
    ReportOperationResult(device, kStepOfKind[kind], 0, ManagerText(text != 0 ? text : kFailureText[kind]));
}

void CReaderManager::SetTftpClientFactory(TftpClientFactory factory) {
    m_tftpFactory = std::move(factory);
}

// The client's waits end on the transfer thread's stop request, so that stopping the threads
// never waits for a silent device.
std::unique_ptr<Ravik2::CTFTPClient> CReaderManager::CreateTftpClient(uint32_t device, const std::string& mac,
                                                                      const std::string& ip) {
    const Ravik2::TftpCancelCheck cancel = [this] { return m_transferThread.stop.IsSet(); };
    std::unique_ptr<Ravik2::CTFTPClient> client =
        m_tftpFactory ? m_tftpFactory(device, mac, ip, kTftpPort)
                      : Ravik2::CreateTftpClient(device, mac, ip, kTftpPort, cancel);
    if (client) client->SetCancelCheck(cancel);
    return client;
}

// ---- requests that prepare a transfer

bool CReaderManager::UpdateFirmware(uint32_t id, const std::string& requestId, const std::string& path,
                                    std::string* error) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device) return false;
    std::string type;
    g_Cache.GetProgramId(type, id);
    if (!Ravik2::IsImageFile(path, type)) {
        // The caller shows it: no message box opens while the process lock is held.
        if (error) *error = "Wrong file type";
        return false;
    }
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
        if (!reader) return false;
        reader->SetServerAddressRequest(message);
        SendRequest(id, message, false);
    }
    device->SetFirmwareFile(path);
    CKeyValueMessage update;
    device->BeginUpdateFirmware(requestId, path, update);
    SendRequest(id, update, false);
    return true;
}

void CReaderManager::BeginLPImageDownload(uint32_t master, const std::string& requestId,
                                          const std::string& path) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNetworkMaster* network = nullptr;
    CNGDevice* device = FindDevice(master);
    if (g_Cache.IsProgramId(master, RfReader))
        network = dynamic_cast<CRFReader*>(device);
    else if (g_Cache.IsProgramId(master, Espa))
        network = dynamic_cast<CEspaDevice*>(device);
    if (!network) {
        if (device && !g_Cache.IsProgramId(master, RfReader) && !g_Cache.IsProgramId(master, Espa)) {
            std::string name;
            g_Cache.GetRecordName(name, master);
            Ravik2::TraceObject(master, "Begin LP Image Download failed. Device:%s not support LP",
                                name.c_str());
        }
        return;
    }
    Ravik2::TraceObject(master, "Begin LP Image Download. File %s", path.c_str());
    device->SetLPImageFile(path);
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
            if (!FindDevice(id)) return;
            DownloadRequest request;
            request.device = id;
            request.kind = kTransferImageRead;
            m_downloads.push_back(request);
            return;
        }
    }
    // The read cannot be queued: its failure result goes out once the lock is released.
    FailTransfer(id, kTransferImageRead, "the process lock was not had");
}

// ---- the transfer step

void CReaderManager::RunTransferStep() {
    DownloadRequest job;
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked() || m_downloads.empty()) return;
        job = m_downloads.front();
        m_downloads.pop_front();
    }
    const uint32_t device = job.device;
    const uint32_t kind = job.kind <= kTransferImageRead ? job.kind : kTransferFirmware;
    // Every job that cannot run ends with a failure result, so nobody waits for one in vain.
    const auto fail = [&](const std::string& why, int text = 0) { FailTransfer(device, kind, why, text); };
    const auto stopping = [this] { return m_transferThread.stop.IsSet(); };

    if (!DeviceExists(device)) {
        Ravik2::Trace("CReaderManager::TFtpThread::Device %d. cause: Fail to find reader info\n",
                      static_cast<int>(device));
        return;
    }
    in_addr address{};
    if (!GetDeviceIpAddress(device, address) || address.s_addr == 0) {
        Ravik2::TraceObject(device,
                            "CReaderManager::TFtpThread::Device %d.cause: Fail to find reader master\n",
                            static_cast<int>(device));
        return fail("no address");
    }
    std::string type;
    g_Cache.GetProgramId(type, device);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, ip, sizeof ip);
    std::string neuron;
    g_Cache.GetNeuron(neuron, IsKnownSlave(device) ? GetMasterIdOf(device) : device);
    const std::string mac = WithColons(neuron);

    uint32_t packets = 0;
    const std::string path = job.path;
    if (kind != kTransferImageRead) {
        const uint64_t size = Ravik2::GetFileSize(path);
        if (size == 0) {
            Ravik2::TraceObject(
                device, "CReaderManager::TFtpThread::Fail downloading firmware , file name %s , size %d",
                path.c_str(), 0);
            return fail("empty or unreadable file");
        }
        // Refused by the client's own count (a firmware file is sent without its header, and a
        // payload of a multiple of 512 bytes ends with an empty block): block numbers are 16 bits,
        // and a larger file would wrap and corrupt the device's copy.
        if (Ravik2::TftpWriteBlocks(size, kind == kTransferImageWrite) > Ravik2::kTftpMaxBlocks) {
            return fail("file of " + std::to_string(size) + " bytes needs more than 65535 blocks",
                        IDS_TOO_MANY_BLOCKS);
        }
        // The packets of the log and the progress lines: the file's 512-byte pieces.
        packets =
            static_cast<uint32_t>(size / Ravik2::kTftpBlockSize + (size % Ravik2::kTftpBlockSize ? 1 : 0));
        Ravik2::TraceObject(device,
                            "CReaderManager::TFtpThread::start downloading firmware, file name %s , size %d",
                            path.c_str(), static_cast<int>(size));
    }
    Ravik2::TraceObject(device, "CReaderManager::TFtpThread::Number of packets , %d",
                        static_cast<int>(packets));

    std::unique_ptr<Ravik2::CTFTPClient> client = CreateTftpClient(device, mac, ip);
    if (!client) return fail(stopping() ? "cancelled" : "the TFTP client cannot be set up");
    client->SetExpectedPid(type);

    int status = Ravik2::TFTP_STEP_ERROR;
    bool done = false;
    try {
        for (int pass = 1; pass <= kPasses && !done && !stopping(); ++pass) {
            status = Ravik2::TFTP_STEP_ERROR;
            for (int attempt = 0; attempt < kConnectionAttempts && status == Ravik2::TFTP_STEP_ERROR;
                 ++attempt) {
                if (kind == kTransferImageRead) {
                    Ravik2::TraceObject(
                        device, "CReaderManager::TFtpThread::GET::Attempt number %d to get connection",
                        attempt);
                    client->SetSize(Ravik2::kTftpImageReadCapacity);
                    status = client->StartRead("image.bin");
                } else {
                    Ravik2::TraceObject(
                        device, "CReaderManager::TFtpThread::PUT::Attempt number %d to get connection",
                        attempt);
                    status = client->StartWrite(path.c_str(), kind == kTransferImageWrite);
                }
                if (status == Ravik2::TFTP_STEP_BAD_FIRMWARE) {
                    Ravik2::TraceObject(device, "CReaderManager::TftpRequest::Invalid firmaware file\n");
                    break;
                }
                if (status == Ravik2::TFTP_STEP_ERROR &&
                    m_transferThread.stop.WaitFor(m_timing.transferPauseMs))
                    break;
            }
            if (status != Ravik2::TFTP_STEP_CONTINUE) {
                Ravik2::TraceObject(device, "CReaderManager::TftpRequest::fail to get connection");
                break;
            }
            Ravik2::TraceObject(device, "starting file transfer");
            while (status == Ravik2::TFTP_STEP_CONTINUE && !stopping()) {
                status = client->Step();
                const uint32_t block = client->GetBlockNumber();
                Ravik2::TraceObject(device, "Send Packet number %d", static_cast<int>(block));
                const int progress = Ravik2::TftpProgressPercent(block, packets);
                if (progress >= 0 && progress % 10 == 0)
                    Ravik2::TraceObject(device, "Packets: %i , Bytes: %i", static_cast<int>(block),
                                        static_cast<int>(client->GetBytesTransferred()));
            }
            if (status == Ravik2::TFTP_STEP_DONE) {
                done = true;
            } else if (pass < kPasses && !stopping()) {
                Ravik2::TraceObject(
                    device, "Fail to download firmaware::reset procedure and start attempt number %d", pass);
                client->SendRaw(kTftpResetDatagram, sizeof kTftpResetDatagram);
                client->Reset();
                m_transferThread.stop.WaitFor(m_timing.transferPauseMs);
            }
        }
    } catch (const std::exception& error) {
        client->Reset();
        client->Close();
        return fail(std::string("exception: ") + error.what());
    }

    if (done && DeviceExists(device)) {
        if (kind == kTransferImageWrite) {
            m_transferThread.stop.WaitFor(m_timing.transferPauseMs);
            SendDateTime(device);
        } else if (kind == kTransferFirmware) {
            SendEndUpdateFirmware(device, path);
        }
        g_Cache.SetInt(device, "ChangeFirmware", 1);
        if (kind == kTransferFirmware) {
            if (IsMaster(device)) {
                Ravik2::TraceObject(device, "Download firmware completed successfully");
                ReportOperationResult(device, 3, 1, ManagerText(IDS_FIRMWARE_DONE));
            } else {
                Ravik2::TraceObject(device, "TFTP process completed successfully");
            }
        } else if (kind == kTransferImageWrite) {
            Ravik2::TraceObject(device, "Download Local Processing completed successfully");
            ReportOperationResult(device, 2, 1, ManagerText(IDS_IMAGE_WRITTEN));
        } else if (StoreLPImage(device, client->GetBuffer(), client->GetBytesTransferred())) {
            Ravik2::TraceObject(device, "Upload Local Processing completed successfully");
            ReportOperationResult(device, 1, 1, ManagerText(IDS_IMAGE_READ));
        } else {
            status = Ravik2::TFTP_STEP_ERROR;
            client->Reset();
            client->Close();
            return fail("the image read back is " + std::to_string(client->GetBytesTransferred()) +
                        " bytes, not a whole image");
        }
    }
    client->Reset();
    client->Close();
    if (!done) {
        if (status == Ravik2::TFTP_STEP_BAD_FIRMWARE) return fail("invalid firmware file");
        // Stopped mid-transfer: the device holds a partial copy, reported as a failure.
        if (stopping()) return fail("cancelled");
        fail(client->GetLastError());
    }
}

}  // namespace RavikNG
