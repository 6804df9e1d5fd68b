#include "devices/imageupload.h"

#include "comm/readermanager.h"
#include "core/texts.h"
#include "devices/devicestext.h"

using namespace Devices;

CImageUpload::CImageUpload(const PageContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    m_wizardTimer.setSingleShot(true);
    connect(&m_wizardTimer, &QTimer::timeout, this, [this] {
        if (m_device != 0) emit wizardDue(m_device);
    });
}

void CImageUpload::Start(uint32_t master) {
    m_device = master;
    m_context.manager.RequestLPImageUpload(master);
    SetState(State::Uploading);
}

void CImageUpload::OnResult(const RavikNG::StepResult& result) {
    SetState(State::Idle);
    if (result.result != 0) {
        m_wizardTimer.start(m_wizardDelayMs);
        return;
    }
    m_device = 0;
    // Shown once the notice has returned.
    QTimer::singleShot(0, this, [this] {
        m_context.prompter.MessageBox(GetResourceString(IDS_UPLOAD_FAILED), {}, Controls::BoxButtons::Ok,
                                      Controls::BoxIcon::Error);
    });
}

void CImageUpload::SetState(State state) {
    m_state = state;
    emit stateChanged(state);
}
