#include "rules/downloadlp.h"

#include <netinet/in.h>

#include <QPointer>
#include <cstring>

#include "comm/message.h"
#include "comm/readermanager.h"
#include "controls/iconbutton.h"
#include "controls/prompter.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"

using Controls::BoxButtons;
using Controls::BoxIcon;

namespace {

constexpr COLORREF kBlue = MakeColorRef(0, 0, 255);
constexpr COLORREF kRed = MakeColorRef(255, 0, 0);
constexpr COLORREF kSuccessBlue = 0x00FE0000;
constexpr unsigned kPlainFace = 184;
constexpr unsigned kWideFace = 191;
constexpr int kWideTextGap = 12;
constexpr int IDS_NO_ADDRESS = 64092;  // "Download LP Failed: no address is known for master %s, ..."

struct LookStyle {
    int caption;  // string id; 0 for none
    COLORREF text;
};

LookStyle StyleOf(CDownloadLP::Look look) {
    using Look = CDownloadLP::Look;
    switch (look) {
        case Look::Building:
            return {62833, kBlue};
        case Look::Downloading:
            return {62835, kBlue};
        case Look::BuildFailed:
            return {62834, kRed};
        case Look::Successful:
            return {62836, kSuccessBlue};
        case Look::Failed:
            return {62837, kRed};
        case Look::TimedOut:
            return {62838, kRed};
        case Look::Plain:
            break;
    }
    return {0, kBlue};
}

}  // namespace

std::string BuildLPImage(CCache& store, uint32_t master, const std::string& folder, std::string& errorText) {
    if (store.IsProgramId(master, Ravik2::RecordType::RfReader)) {
        CLocalProcDB builder(store);
        builder.SetImageFolder(folder);
        return builder.BuildImage(master, errorText);
    }
    if (store.IsProgramId(master, Ravik2::RecordType::Espa)) {
        CEspaLocalProcDB builder(store);
        builder.SetImageFolder(folder);
        return builder.BuildImage(master, errorText);
    }
    return {};
}

CDownloadLP::CDownloadLP(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
                         IDownloadHost& host, QObject* parent)
    : QObject(parent), m_store(store), m_manager(manager), m_prompter(prompter), m_host(host) {
    m_reset.setSingleShot(true);
    m_guard.setSingleShot(true);
    SetTimes(kResetMs, kGuardMs);
    connect(&m_reset, &QTimer::timeout, this, &CDownloadLP::OnResetTimer);
    connect(&m_guard, &QTimer::timeout, this, &CDownloadLP::OnGuardTimer);
}

void CDownloadLP::SetButton(CIconButton* button) {
    m_button = button;
    m_plainWidth = button ? button->width() : 0;
}

void CDownloadLP::SetTimes(int resetMs, int guardMs) {
    m_reset.setInterval(resetMs);
    m_guard.setInterval(guardMs);
}

void CDownloadLP::SetLook(Look look) {
    m_look = look;
    if (m_button) {
        const LookStyle style = StyleOf(look);
        const QString caption = style.caption != 0 ? ResText(style.caption) : QString();
        m_button->setText(caption);
        m_button->SetTextColor(style.text);
        m_button->m_faceBitmap = look == Look::Plain ? kPlainFace : kWideFace;
        if (look != Look::Plain) m_button->m_textGap = kWideTextGap;
        // A screen reader announces what the button shows.
        m_button->setAccessibleName(caption.isEmpty() ? QStringLiteral("Download LP") : caption.trimmed());
        m_button->repaint();
    }
    emit lookChanged(look);
}

void CDownloadLP::Widen() {
    // The captions need the wide face; a result after the reset finds the button narrow again.
    if (m_button && m_button->width() == m_plainWidth)
        m_button->setGeometry(m_button->geometry().adjusted(0, 0, kWidening, 0));
}

void CDownloadLP::OnDownloadLP() {
    if (m_running) return;
    m_host.EnableMasterList(false);
    const uint32_t master = m_host.CurrentMaster();
    if (master == 0 || !m_store.Exists(master)) {
        m_host.EnableMasterList(true);
        m_prompter.MessageBox(GetResourceString(62832), {}, BoxButtons::Ok, BoxIcon::None);
        return;
    }
    m_reset.stop();
    m_guard.stop();
    if (!m_host.SaveMasterRules(1)) {
        // The last result still goes back to the plain look in its time.
        if (m_look != Look::Plain) m_reset.start();
        m_host.EnableMasterList(true);
        return;
    }
    m_master = master;
    Widen();
    SetLook(Look::Building);
    m_host.RepaintControlArea(0, 0, 0, 0);

    std::string errorText;
    const std::string path = BuildLPImage(m_store, master, m_folder, errorText);
    if (path.empty()) {
        m_host.EnableMasterList(true);
        SetLook(Look::BuildFailed);
        m_reset.start();
        if (!errorText.empty()) m_prompter.MessageBox(errorText, {}, BoxButtons::Ok, BoxIcon::Error);
        return;
    }
    // Without an address the request cannot go out: the download ends now, with the reason.
    in_addr address{};
    if (!m_manager.GetDeviceIpAddress(master, address) || address.s_addr == 0) {
        std::string name;
        m_store.GetRecordName(name, master);
        EndWith(false, FormatResourceString(IDS_NO_ADDRESS, {name}));
        return;
    }
    m_manager.BeginLPImageDownload(master, RavikNG::NewRequestId(), path);
    SetLook(Look::Downloading);
    m_host.RepaintControlArea(0, 0, 0, 0);
    m_running = true;
    m_guard.start();
}

void CDownloadLP::OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result) {
    // The result of the master that was downloading, whichever master is chosen now; one that
    // comes after the guard fired still counts: the download did end that way.
    if (m_master == 0 || deviceId != m_master || result.step != 2 || !m_button) return;
    EndWith(result.result != 0, std::string(result.text, strnlen(result.text, sizeof result.text)));
}

void CDownloadLP::EndWith(bool success, const std::string& text) {
    m_guard.stop();
    Widen();
    if (success) {
        SetLook(Look::Successful);
        Ravik2::Trace("Download LP finished Successfully");
    } else {
        SetLook(Look::Failed);
        Ravik2::Trace("Download LP Failed");
        // The box opens after the notice's handler has returned.
        if (!text.empty())
            QTimer::singleShot(
                0, this, [this, text] { m_prompter.MessageBox(text, {}, BoxButtons::Ok, BoxIcon::Error); });
    }
    m_host.EnableMasterList(true);
    m_reset.start();
    m_running = false;
}

void CDownloadLP::OnResetTimer() {
    if (m_button) {
        QRect plain = m_button->geometry();
        plain.setWidth(m_plainWidth);
        m_button->setGeometry(plain);
    }
    SetLook(Look::Plain);
    m_host.RepaintControlArea(0, 0, kWidening, 0);
    m_host.EnableMasterList(true);
    m_running = false;
}

void CDownloadLP::OnGuardTimer() {
    SetLook(Look::TimedOut);
    m_reset.start();
    m_running = false;
    Ravik2::Trace("Download LP Failed - Timeout");
    m_host.EnableMasterList(true);
}
