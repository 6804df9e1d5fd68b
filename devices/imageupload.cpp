#include "devices/imageupload.h"

#include <cstring>

#include "comm/readermanager.h"
#include "core/texts.h"
#include "devices/devicestext.h"

using namespace Devices;

std::string WithReason(const std::string& first, const RavikNG::StepResult& result) {
    const std::string text(result.text, strnlen(result.text, sizeof result.text));
    const size_t line = text.find('\n');
    return line == std::string::npos ? first : first + text.substr(line);
}

CImageUpload::CImageUpload(const PageContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    m_wizardTimer.setSingleShot(true);
    connect(&m_wizardTimer, &QTimer::timeout, this, &CImageUpload::EndWizardDelay);
}

void CImageUpload::EndWizardDelay() {
    m_wizardTimer.stop();
    if (!m_wizardPending) return;
    m_wizardPending = false;
    if (m_device != 0) emit wizardDue(m_device);
}

void CImageUpload::Start(uint32_t master) {
    m_device = master;
    m_context.manager.RequestLPImageUpload(master);
    SetState(State::Uploading);
}

void CImageUpload::OnResult(uint32_t device, const RavikNG::StepResult& result) {
    if (m_state != State::Uploading || device != m_device) return;
    SetState(State::Idle);
    if (result.result != 0) {
        m_wizardPending = true;
        m_wizardTimer.start(m_wizardDelayMs);
        return;
    }
    m_device = 0;
    Controls::ShowRefusalLater(m_context.prompter, this,
                               {0, WithReason(GetResourceString(IDS_UPLOAD_FAILED), result)});
}

void CImageUpload::SetState(State state) {
    m_state = state;
    emit stateChanged(state);
}
