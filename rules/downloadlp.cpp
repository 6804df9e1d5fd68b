#include "rules/downloadlp.h"

#include <netinet/in.h>

#include <cstring>

#include "comm/message.h"
#include "comm/readermanager.h"
#include "controls/pagecontext.h"
#include "controls/prompter.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"
#include "rules/rulestext.h"

using namespace Rules;

namespace {
// The image's bytes as built: the transfer sends these, whatever the file holds by then.
template <typename Image>
std::shared_ptr<const std::string> BytesOf(const Image& image) {
    return std::make_shared<const std::string>(reinterpret_cast<const char*>(&image), sizeof image);
}
}  // namespace

std::string BuildLPImage(CCache& store, uint32_t master, const std::string& folder, std::string& errorText,
                         std::shared_ptr<const std::string>* bytes) {
    std::string path;
    if (store.IsProgramId(master, Ravik2::RecordType::RfReader)) {
        CLocalProcDB builder(store);
        builder.SetImageFolder(folder);
        path = builder.BuildImage(master, errorText);
        if (!path.empty() && bytes) *bytes = BytesOf(builder.GetImage());
    } else if (store.IsProgramId(master, Ravik2::RecordType::Espa)) {
        CEspaLocalProcDB builder(store);
        builder.SetImageFolder(folder);
        path = builder.BuildImage(master, errorText);
        if (!path.empty() && bytes) *bytes = BytesOf(builder.GetImage());
    }
    return path;
}

CDownloadLP::CDownloadLP(const PageContext& context, QObject* parent)
    : QObject(parent), m_store(context.store), m_manager(context.manager), m_prompter(context.prompter) {
    m_reset.setSingleShot(true);
    m_guard.setSingleShot(true);
    SetTimes(kResetMs, kGuardMs);
    connect(&m_reset, &QTimer::timeout, this, &CDownloadLP::OnResetTimer);
    connect(&m_guard, &QTimer::timeout, this, &CDownloadLP::OnGuardTimer);
}

void CDownloadLP::SetTimes(int resetMs, int guardMs) {
    m_reset.setInterval(resetMs);
    m_guard.setInterval(guardMs);
}

void CDownloadLP::SetState(State state) {
    m_state = state;
    emit stateChanged(state);
}

void CDownloadLP::Hold() {
    m_reset.stop();
    m_guard.stop();
}

void CDownloadLP::Resume() {
    // The last result still goes back to the plain state in its time.
    if (m_state != State::Plain) m_reset.start();
}

bool CDownloadLP::RefuseWhileWriting(uint32_t master) {
    // An erase request still unanswered may be sent again; an image on its way may not.
    uint32_t kind = 0;
    bool erasing = false;
    if (!m_manager.DeviceTransfer(master, kind, &erasing) || kind != RavikNG::kTransferImageWrite || erasing)
        return false;
    std::string name;
    m_store.GetRecordName(name, master);
    Controls::ShowRefusal(m_prompter,
                          {0, FormatResourceString(IDS_LP_STILL_WRITING, {name}), -1, Forms::Shown::Warning});
    return true;
}

void CDownloadLP::Start(uint32_t master) {
    if (m_running) return;
    Hold();
    m_master = master;
    SetState(State::Building);
    std::string errorText;
    std::shared_ptr<const std::string> bytes;
    const std::string path = BuildLPImage(m_store, master, m_folder, errorText, &bytes);
    if (path.empty()) {
        SetState(State::BuildFailed);
        m_reset.start();
        Controls::ShowErrorText(m_prompter, errorText);
        return;
    }
    // Without an address the request cannot go out: the download ends now, with the reason.
    in_addr address{};
    if (!m_manager.GetDeviceIpAddress(master, address) || address.s_addr == 0) {
        std::string name;
        m_store.GetRecordName(name, master);
        EndWith(false, FormatResourceString(IDS_LP_NO_ADDRESS, {name}));
        return;
    }
    m_manager.BeginLPImageDownload(master, RavikNG::NewRequestId(), path, bytes);
    m_running = true;
    SetState(State::Downloading);
    m_guard.start();
}

void CDownloadLP::OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result) {
    // The result of the master that was downloading, whichever master is chosen now; one that
    // comes after the guard fired still counts: the download did end that way.
    if (m_master == 0 || deviceId != m_master || result.step != RavikNG::kStepImageWrite) return;
    EndWith(result.result != 0, std::string(result.text, strnlen(result.text, sizeof result.text)));
}

void CDownloadLP::EndWith(bool success, const std::string& text) {
    m_guard.stop();
    m_running = false;
    if (success) {
        SetState(State::Successful);
        Ravik2::Trace("Download LP finished Successfully");
    } else {
        SetState(State::Failed);
        Ravik2::Trace("Download LP Failed");
        // The box opens after the notice's handler has returned.
        Controls::ShowRefusalLater(m_prompter, this, {0, text});
    }
    m_reset.start();
}

void CDownloadLP::OnResetTimer() {
    m_running = false;
    SetState(State::Plain);
}

void CDownloadLP::OnGuardTimer() {
    m_running = false;
    SetState(State::TimedOut);
    m_reset.start();
    // The wait is over, not necessarily the download: a master whose image is still being
    // written is not said to be silent, and the real end still comes to the button and the log.
    RavikNG::CReaderManager::DownloadWait wait{};
    const std::string reason = m_manager.DownloadWaitReason(m_master, &wait);
    Ravik2::Trace("Download LP Failed - Timeout: %s", reason.c_str());
    // The button shows "Failed" for a few seconds only: the box keeps the reason.
    std::string text = "Download LP Failed - Timeout\n";
    text += reason;
    if (wait != RavikNG::CReaderManager::DownloadWait::NoAnswer) {
        text += '\n';
        text += GetResourceString(IDS_LP_END_SHOWN);
    }
    Controls::ShowErrorText(m_prompter, text);
}
