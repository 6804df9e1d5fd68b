/*
 * Runs queued firmware and image transfers to and from devices, one at a time, on a thread of its
 * own. Callers push jobs under the shared lock; the thread takes the oldest, resolves its address,
 * checks its file, builds a TFTP client and drives it through at most two passes. The outcome goes
 * to the host as an operation result and to the trace. The running device, its kind and a cut flag
 * are members, so that other threads can ask what is running or end it when its device is deleted.
 */
#include "comm/transferqueue.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "comm/commtext.h"
#include "comm/firmwarefile.h"
#include "comm/managerutil.h"
#include "comm/notices.h"
#include "comm/pcaptftp.h"
#include "comm/readermanager.h"
#include "comm/tftp.h"
#include "core/cache.h"
#include "core/files.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "core/trace.h"

namespace RavikNG {

namespace {

constexpr uint16_t kTftpPort = 69;
// Starts tried within one pass. A pass in which all three fail ends the job, so the second pass is
// only for a transfer that started and then broke off.
constexpr int kConnectionAttempts = 3;
constexpr int kPasses = 2;

// Texts of the failed transfers, by kind.
constexpr int kFailureText[3] = {IDS_FIRMWARE_TRANSFER_FAILED, IDS_IMAGE_WRITE_FAILED, IDS_IMAGE_READ_FAILED};
// These tables are indexed by the job kind, 0 to 2. Code that uses them first replaces a larger
// kind with the firmware kind, or the lookup would run past the end.
constexpr uint32_t kStepOfKind[3] = {kStepFirmware, kStepImageWrite, kStepImageRead};
constexpr const char* kKindName[3] = {"firmware update", "image download", "image upload"};

// The datagram that resets a device's TFTP service between passes: the default administrator
// password and its NUL.
constexpr char kTftpResetDatagram[] = "]`";

// "0011AABBCCDD" as "00:11:AA:BB:CC:DD".
std::string WithColons(const std::string& neuron) {
    // A colon goes before each even position except the first. Empty input gives an empty string,
    // and an odd length leaves a single character after the last colon.
    std::string out;
    for (size_t i = 0; i < neuron.size(); ++i) {
        if (i && i % 2 == 0) out += ':';
        out += neuron[i];
    }
    return out;
}

// Why a file to be written cannot be read, for the operator.
std::string FileReason(const std::string& path) {
    // Used once the size has come out as zero, so a file that opens without trouble is reported as
    // empty. errno is read straight after the failed open, before another call can change it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno == ENOENT ? ManagerText(IDS_FILE_MISSING)
                               : FormatResourceString(IDS_FILE_UNREADABLE, {std::strerror(errno)});
    std::fclose(file);
    return ManagerText(IDS_FILE_EMPTY);
}

}  // namespace

CTransferQueue::CTransferQueue(CCache& store, ITransferHost& host, const ManagerTiming& timing,
                               const Ravik2::PcapFunctions& pcap)
    : m_store(store), m_pcap(pcap), m_host(host), m_timing(timing) {}

CTransferQueue::~CTransferQueue() {
    // The thread body uses this object's members, so the thread is stopped before they are
    // destroyed. The empty function means there is nothing extra to wake.
    StopThread({});
}

// ---- the thread

void CTransferQueue::StartThread() {
    m_thread.Start("Download/Request Timeout", [this] { ThreadBody(); });
}

void CTransferQueue::StopThread(const std::function<void()>& wake) {
    m_thread.Stop(m_timing.joinTimeoutMs, wake);
}

int CTransferQueue::ThreadBody() {
    // The wait comes first and doubles as the stop test. Each round expires old requests and then
    // runs at most one job; expiry shares this thread, so it pauses for as long as a transfer
    // lasts. Jobs still queued at a stop are left where they are.
    while (!m_thread.stop.WaitFor(m_timing.transferPeriodMs)) {
        m_host.ExpirePendingRequests();
        RunStep();
    }
    Ravik2::SocketsCleanup();
    return 0;
}

bool CTransferQueue::Stopping() const {
    // Two things end a transfer early: the stop of the whole thread, and the cut of just the
    // running job by CutFor. The TFTP client asks this during its waits.
    return m_thread.stop.IsSet() || m_runningCut;
}

// ---- the queue

bool CTransferQueue::Push(DownloadRequest request) {
    // False means the lock was not obtained in time and the job was not queued, so no result will
    // ever be reported for it.
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    m_jobs.push_back(std::move(request));
    return true;
}

// Counts waiting jobs only, as RunStep removes a job before running it. Zero can also mean that
// the lock was not obtained.
size_t CTransferQueue::Count() {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    return lock.IsLocked() ? m_jobs.size() : 0;
}

// The running job wins over the queue and is read without the lock, so a long transfer does not
// hold the caller up. Device 0 stands for no running job. On false, both outputs keep their old
// values.
bool CTransferQueue::Current(uint32_t& device, uint32_t& kind) {
    if (const uint32_t running = m_runningDevice.load()) {
        device = running;
        kind = m_runningKind.load();
        return true;
    }
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked() || m_jobs.empty()) return false;
    device = m_jobs.front().device;
    kind = m_jobs.front().kind;
    return true;
}

// The lock covers both looks, and RunStep moves a job from queued to running under the same lock,
// so a job in between is not missed. The predicate is called with the lock held and should be
// quick. The running job is tried first, then the queue from oldest to newest.
bool CTransferQueue::Find(const std::function<bool(uint32_t)>& concerns, uint32_t& kind) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    if (const uint32_t running = m_runningDevice.load(); running && concerns(running)) {
        kind = m_runningKind.load();
        return true;
    }
    for (const DownloadRequest& queued : m_jobs)
        if (concerns(queued.device)) {
            kind = queued.kind;
            return true;
        }
    return false;
}

// Matches the running device itself or its master, so deleting a master also cuts a transfer to
// one of its slaves. It only raises a flag; the transfer thread sees it at its next check. Queued
// jobs are untouched and fail later in FindAddress if their device is gone.
void CTransferQueue::CutFor(uint32_t id) {
    if (const uint32_t running = m_runningDevice.load();
        running == id || (running != 0 && m_host.GetMasterIdOf(running) == id))
        m_runningCut = true;
}

void CTransferQueue::Log(uint32_t device, uint32_t kind, const std::string& what) {
    std::string name;
    m_store.GetRecordName(name, device);
    Ravik2::Trace("Transfer: %s of %s (%u) %s", kKindName[kind <= kTransferImageRead ? kind : 0],
                  name.c_str(), static_cast<unsigned>(device), what.c_str());
}

// Takes two texts: why is technical and goes to the trace, reason is for the operator and may be
// empty. With why "no address" and no reason, the log says "failed: no address" and the operator
// gets just the general text for the kind. The 0 passed to the host marks failure.
void CTransferQueue::Fail(uint32_t device, uint32_t kind, const std::string& why, const std::string& reason) {
    if (kind > kTransferImageRead) kind = kTransferFirmware;
    Ravik2::TraceObject(m_store, device, "Fail to download firmaware cause : %s\n", why.c_str());
    Log(device, kind, "failed: " + (reason.empty() ? why : reason + " (" + why + ")"));
    std::string text = ManagerText(kFailureText[kind]);
    if (!reason.empty()) {
        text += '\n';
        text += reason;
    }
    m_host.ReportOperationResult(device, kStepOfKind[kind], 0, text);
}

void CTransferQueue::SetTftpClientFactory(TftpClientFactory factory) {
    // CreateClient reads the factory on the transfer thread without a lock, so set it before
    // StartThread. An empty factory selects the built-in client.
    m_factory = std::move(factory);
}

// The client's waits end on the thread's stop request, so that stopping the threads never waits
// for a silent device, and when the device is deleted.
std::unique_ptr<Ravik2::CTFTPClient> CTransferQueue::CreateClient(uint32_t device, const std::string& mac,
                                                                  const std::string& ip) {
    // Captures this queue by pointer, so the client must not outlive it; the client belongs to the
    // Run inside RunStep, which ends first.
    const Ravik2::TftpCancelCheck cancel = [this] { return Stopping(); };
    std::unique_ptr<Ravik2::CTFTPClient> client =
        m_factory ? m_factory(device, mac, ip, kTftpPort)
                  : Ravik2::CreateTftpClient(m_pcap, device, mac, ip, kTftpPort, cancel, &m_store);
    if (client) {
        // Set again here because a custom factory is not handed the check. Without it, such a
        // client would sit out its full timeouts after a stop request.
        client->SetCancelCheck(cancel);
        client->SetTraceStore(&m_store);
    }
    return client;
}

// ---- one job

// One transfer job as the transfer thread runs it, and what its phases find out.
struct CTransferQueue::Run {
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

void CTransferQueue::RunStep() {
    DownloadRequest job;
    Run run;
    {
        // Held only while the job is taken and marked as running, not during the transfer, so
        // others can go on queueing and asking.
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked() || m_jobs.empty()) return;
        job = m_jobs.front();
        m_jobs.pop_front();
        // The kind is stored before the device, because readers take a non-zero device as the sign
        // of a running job and then load the kind.
        m_runningKind = job.kind;
        m_runningDevice = job.device;
        // Clears a cut left over from the previous job, which would otherwise end this one at
        // once.
        m_runningCut = false;
        // Kept from the start because the record may be gone by the time ReportDeleted has to name
        // the device.
        m_store.GetRecordName(run.name, job.device);
    }
    // Clears the running device on each way out of RunStep, early returns and exceptions included.
    // Otherwise Current and Find would go on reporting a finished job.
    struct Running {
        std::atomic<uint32_t>& device;
        ~Running() { device = 0; }
    } running{m_runningDevice};
    // Every job that cannot run ends with a failure result, so nobody waits for one in vain.
    run.device = job.device;
    run.kind = job.kind <= kTransferImageRead ? job.kind : kTransferFirmware;
    run.path = job.path;
    run.bytes = job.bytes;
    // Both checks report their own failure, so a plain return is enough here.
    if (!FindAddress(run) || !CheckFile(run)) return;

    Log(run.device, run.kind, std::string("started") + (run.path.empty() ? "" : " with file " + run.path));
    run.client = CreateClient(run.device, run.mac, run.ip);
    if (!run.client)
        return Fail(run.device, run.kind,
                    m_thread.stop.IsSet() ? "cancelled" : "the TFTP client cannot be set up");
    run.client->SetExpectedPid(run.type);
    // False means that RunPasses has already reported an exception; reporting again would give the
    // host two results for one job.
    if (RunPasses(run)) Report(run);
}

bool CTransferQueue::FindAddress(Run& run) {
    const uint32_t device = run.device;
    if (!m_host.DeviceExists(device)) {
        Ravik2::Trace("CReaderManager::TFtpThread::Device %d. cause: Fail to find reader info\n",
                      static_cast<int>(device));
        Fail(device, run.kind, "the device was deleted while its job waited");
        return false;
    }
    in_addr address{};
    if (!m_host.GetDeviceIpAddress(device, address) || address.s_addr == 0) {
        Ravik2::TraceObject(m_store, device,
                            "CReaderManager::TFtpThread::Device %d.cause: Fail to find reader master\n",
                            static_cast<int>(device));
        Fail(device, run.kind, "no address");
        return false;
    }
    m_store.GetProgramId(run.type, device);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, ip, sizeof ip);
    run.ip = ip;
    std::string neuron;
    // A known slave is reached through its master, so the hardware address must be the master's
    // too, to match the IP address found above.
    m_store.GetNeuron(neuron, m_host.IsKnownSlave(device) ? m_host.GetMasterIdOf(device) : device);
    run.mac = WithColons(neuron);
    return true;
}

bool CTransferQueue::CheckFile(Run& run) {
    const uint32_t device = run.device;
    if (run.kind != kTransferImageRead) {
        // Bytes held in memory take the place of the file, and the path then serves only as a
        // name.
        const uint64_t size = run.bytes ? run.bytes->size() : Ravik2::GetFileSize(run.path);
        if (size == 0) {
            Ravik2::TraceObject(
                m_store, device,
                "CReaderManager::TFtpThread::Fail downloading firmware , file name %s , size %d",
                run.path.c_str(), 0);
            Fail(device, run.kind, "empty or unreadable file", FileReason(run.path));
            return false;
        }
        // Refused by the client's own count (a firmware file is sent without its header, and a
        // payload of a multiple of 512 bytes ends with an empty block): block numbers are 16 bits,
        // and a larger file would wrap and corrupt the device's copy.
        if (Ravik2::TftpWriteBlocks(size, run.kind == kTransferImageWrite) > Ravik2::kTftpMaxBlocks) {
            // A raw image of 33,553,919 bytes needs exactly 65535 blocks and passes. One byte more
            // makes 65535 full blocks plus an empty one, 65536, and ends here.
            Fail(device, run.kind, "file of " + std::to_string(size) + " bytes needs more than 65535 blocks",
                 ManagerText(IDS_TOO_MANY_BLOCKS));
            return false;
        }
        // Rounds up: 1024 bytes give 2 and 1025 give 3. This can differ from the blocks really
        // sent, as it counts a firmware header and leaves out a final empty block, so use it for
        // display only. A read leaves it at 0.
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

bool CTransferQueue::RunPasses(Run& run) {
    try {
        for (int pass = 1; pass <= kPasses && !run.done && !Stopping(); ++pass) {
            run.status = StartPass(run);
            // StartPass has already made its own attempts, so a failed start ends the job without
            // a second pass.
            if (run.status != Ravik2::TFTP_STEP_CONTINUE) {
                Ravik2::TraceObject(m_store, run.device,
                                    "CReaderManager::TftpRequest::fail to get connection");
                break;
            }
            Ravik2::TraceObject(m_store, run.device, "starting file transfer");
            StepPass(run);
            if (run.status == Ravik2::TFTP_STEP_DONE) {
                run.done = true;
            } else if (pass < kPasses && !Stopping()) {
                Ravik2::TraceObject(m_store, run.device,
                                    "Fail to download firmaware::reset procedure and start attempt number %d",
                                    pass);
                // Goes out while the client still has its socket. The pause that follows gives the
                // device time before the next pass and ends early on a stop request, which the
                // loop condition then sees.
                run.client->SendRaw(kTftpResetDatagram, sizeof kTftpResetDatagram);
                run.client->Reset();
                m_thread.stop.WaitFor(m_timing.transferPauseMs);
            }
        }
    } catch (const std::exception& error) {
        run.client->Reset();
        run.client->Close();
        Fail(run.device, run.kind, std::string("exception: ") + error.what());
        return false;
    }
    return true;
}

// Returns CONTINUE once a transfer is under way. Only ERROR is tried again, and a cut before the
// first attempt also comes back as ERROR.
int CTransferQueue::StartPass(Run& run) {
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
            // The raw flag is true for images, which go out unchanged, and false for firmware,
            // whose header is checked and left out. A null bytes pointer makes the client read the
            // file at the path.
            status =
                run.client->StartWrite(run.path.c_str(), run.kind == kTransferImageWrite, run.bytes.get());
        }
        // The same file would fail the same check again, so another attempt is pointless.
        if (status == Ravik2::TFTP_STEP_BAD_FIRMWARE) {
            Ravik2::TraceObject(m_store, run.device, "CReaderManager::TftpRequest::Invalid firmaware file\n");
            break;
        }
        // A stop request ends this pause at once; a cut does not, and is noticed by the loop
        // condition afterwards.
        if (status == Ravik2::TFTP_STEP_ERROR && m_thread.stop.WaitFor(m_timing.transferPauseMs)) break;
    }
    return status;
}

void CTransferQueue::StepPass(Run& run) {
    // A deleted device gets no further block.
    while (run.status == Ravik2::TFTP_STEP_CONTINUE && !m_thread.stop.IsSet() && !m_runningCut) {
        run.status = run.client->Step();
        const uint32_t block = run.client->GetBlockNumber();
        Ravik2::TraceObject(m_store, run.device, "Send Packet number %d", static_cast<int>(block));
        const int progress = Ravik2::TftpProgressPercent(block, run.packets);
        // Logs at whole tens of percent: with 200 packets, block 21 means 20 are done, which is
        // 10. A read has no known total and gives -1, so it logs no progress.
        if (progress >= 0 && progress % 10 == 0)
            Ravik2::TraceObject(m_store, run.device, "Packets: %i , Bytes: %i", static_cast<int>(block),
                                static_cast<int>(run.client->GetBytesTransferred()));
    }
}

void CTransferQueue::Report(Run& run) {
    // A device deleted meanwhile gets nothing more (no date and time, no end of update), and
    // its result says what happened.
    if (m_runningCut || (run.done && !m_host.DeviceExists(run.device))) return ReportDeleted(run);
    // Must come before the client is reset and closed, because an image read back is still in the
    // client's buffer. False means ReportDone has reported a failure and closed the client itself.
    if (run.done && !ReportDone(run)) return;
    run.client->Reset();
    run.client->Close();
    if (!run.done) ReportFailure(run);
}

void CTransferQueue::ReportDeleted(Run& run) {
    // Ends a transfer still running at the device with a TFTP error.
    run.client->Reset();
    run.client->Close();
    const uint32_t kind = run.kind <= kTransferImageRead ? run.kind : kTransferFirmware;
    // Writes the trace with the name saved at the start instead of calling Log, which looks the
    // name up in a store that may no longer have the device.
    Ravik2::Trace("Transfer: %s of %s (%u) %s", kKindName[kind], run.name.c_str(),
                  static_cast<unsigned>(run.device),
                  run.done ? "done: the whole file went before the device was deleted"
                           : "cut: the device was deleted during the transfer");
    const int text = run.done ? IDS_TRANSFER_ENDED_BEFORE_DELETE : IDS_TRANSFER_CUT_BY_DELETE;
    m_host.ReportOperationResult(run.device, kStepOfKind[kind], run.done ? 1 : 0,
                                 FormatResourceString(text, {run.name}));
}

bool CTransferQueue::ReportDone(Run& run) {
    const uint32_t device = run.device;
    Log(device, run.kind, "done");
    if (run.kind == kTransferImageWrite) {
        // A stop request only shortens this pause; the date and time are sent either way.
        m_thread.stop.WaitFor(m_timing.transferPauseMs);
        m_host.SendDateTime(device);
    } else if (run.kind == kTransferFirmware) {
        m_host.SendEndUpdateFirmware(device, run.path);
    }
    m_store.SetInt(device, Ravik2::Key::ChangeFirmware, 1);
    if (run.kind == kTransferFirmware) {
        // Only a master's success is reported to the host here. For another device this step
        // leaves just a trace line.
        if (m_host.IsMaster(device)) {
            Ravik2::TraceObject(m_store, device, "Download firmware completed successfully");
            m_host.ReportOperationResult(device, kStepFirmware, 1, ManagerText(IDS_FIRMWARE_DONE));
        } else {
            Ravik2::TraceObject(m_store, device, "TFTP process completed successfully");
        }
    } else if (run.kind == kTransferImageWrite) {
        Ravik2::TraceObject(m_store, device, "Download Local Processing completed successfully");
        m_host.ReportOperationResult(device, kStepImageWrite, 1, ManagerText(IDS_IMAGE_WRITTEN));
    } else if (m_host.StoreLPImage(device, run.client->GetBuffer(), run.client->GetBytesTransferred())) {
        Ravik2::TraceObject(m_store, device, "Upload Local Processing completed successfully");
        m_host.ReportOperationResult(device, kStepImageRead, 1, ManagerText(IDS_IMAGE_READ));
    } else {
        run.status = Ravik2::TFTP_STEP_ERROR;
        // Done here because returning false makes Report skip its own reset and close.
        run.client->Reset();
        run.client->Close();
        Fail(device, run.kind,
             "the image read back is " + std::to_string(run.client->GetBytesTransferred()) +
                 " bytes, not a whole image");
        return false;
    }
    return true;
}

// Goes from the most specific cause to the least: a refused firmware file, then a stop of the
// thread, then whatever error the client holds.
void CTransferQueue::ReportFailure(Run& run) {
    if (run.status == Ravik2::TFTP_STEP_BAD_FIRMWARE) {
        // Looks for a precise reason from the file and the device's program id; if there is none,
        // the checksum text is used.
        const std::string refusal = FirmwareFileRefusal(run.path, run.type);
        return Fail(run.device, run.kind, "invalid firmware file",
                    refusal.empty() ? ManagerText(IDS_BAD_CHECKSUM) : refusal);
    }
    // Stopped mid-transfer: the device holds a partial copy, reported as a failure.
    if (m_thread.stop.IsSet())
        return Fail(run.device, run.kind, "cancelled: the transfer was cut before its end");
    const std::string error = run.client->GetLastError();
    // If the device itself sent an ERROR, its text is shown to the operator. Otherwise the
    // operator reads that there was no answer, and the client's own text goes only to the trace.
    Fail(run.device, run.kind, error,
         run.client->PeerRefused() ? FormatResourceString(IDS_DEVICE_REFUSED, {error})
                                   : ManagerText(IDS_NO_ANSWER));
}

}  // namespace RavikNG
