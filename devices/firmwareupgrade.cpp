#include "devices/firmwareupgrade.h"

#include <cstring>

#include "comm/commtext.h"
#include "comm/message.h"
#include "comm/readermanager.h"
#include "core/texts.h"
#include "devices/devicestext.h"
#include "devices/imageupload.h"

using namespace Devices;

CFirmwareUpgrade::CFirmwareUpgrade(const PageContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    m_guard.setSingleShot(true);
    connect(&m_guard, &QTimer::timeout, this, &CFirmwareUpgrade::OnGuard);
}

bool CFirmwareUpgrade::Start(uint32_t id, const std::string& path) {
    m_device = id;
    m_path = path;
    m_requestId = RavikNG::NewRequestId();
    std::string error;
    if (!m_context.manager.UpdateFirmware(id, m_requestId, path, &error)) {
        Controls::ShowErrorText(m_context.prompter, error);
        return false;
    }
    m_busy = true;
    SetState(State::Downloading);
    m_guard.start(m_guardMs);
    return true;
}

void CFirmwareUpgrade::OnResult(uint32_t device, const RavikNG::StepResult& result) {
    if (device != m_device) return;
    m_guard.stop();
    m_busy = false;
    SetState(State::Idle);
    if (result.result == 0)
        Controls::ShowRefusalLater(m_context.prompter, this,
                                   {0, WithReason(GetResourceString(IDS_FIRMWARE_DOWNLOAD_FAILED), result)});
    else
        Controls::ShowRefusalLater(
            m_context.prompter, this,
            {0, std::string(result.text, strnlen(result.text, sizeof result.text)), -1, Forms::Shown::Plain});
}

void CFirmwareUpgrade::OnGuard() {
    m_busy = false;
    SetState(State::Idle);
    // No result in the guard time: the device did not answer.
    Controls::ShowErrorText(m_context.prompter, GetResourceString(IDS_FIRMWARE_DOWNLOAD_FAILED) + "\n" +
                                                    GetResourceString(RavikNG::IDS_NO_ANSWER));
}

void CFirmwareUpgrade::SetState(State state) {
    m_state = state;
    emit stateChanged(state);
}
