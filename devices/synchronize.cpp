#include "devices/synchronize.h"

#include <string>

#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/records.h"
#include "devices/devicelistform.h"
#include "devices/devicestext.h"

using namespace Devices;

CSynchronize::CSynchronize(const PageContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    const std::pair<QTimer*, const char*> timers[] = {{&m_wait, "syncWaitTimer"}, {&m_show, "syncShowTimer"}};
    for (const auto& [timer, name] : timers) {
        timer->setParent(this);
        timer->setObjectName(QLatin1String(name));
        timer->setSingleShot(true);
    }
    m_wait.setInterval(kWaitMs);
    connect(&m_wait, &QTimer::timeout, this, [this] { ShowResult(State::Failed); });
    connect(&m_show, &QTimer::timeout, this, [this] { SetState(State::Idle); });
}

void CSynchronize::SetTiming(int waitMs, int showMs) {
    m_wait.setInterval(waitMs);
    m_showMs = showMs;
}

CSynchronize::Label CSynchronize::LabelOf(State state) {
    switch (state) {
        case State::Running:
            return {IDS_SYNCHRONIZING, false};
        case State::Succeeded:
            return {IDS_SYNC_SUCCESS, false};
        case State::Failed:
            return {IDS_SYNC_FAILED, true};
        case State::Idle:
            break;
    }
    return {IDS_SYNCHRONIZE, false};
}

void StartDeviceSync(const PageContext& context, uint32_t device) {
    std::string type;
    context.store.GetProgramId(type, device);
    context.store.SetInt(device, Ravik2::Key::SyncAttempt, 0);
    context.manager.SyncDevice(device, FirstSyncStep(type));
}

void CSynchronize::Start(uint32_t device) {
    StartDeviceSync(m_context, device);
    SetState(State::Running);
    m_show.stop();
    m_wait.start();
}

void CSynchronize::OnReply() {
    m_wait.stop();
    ShowResult(State::Succeeded);
}

void CSynchronize::OnEnded() {
    if (!Running()) return;
    m_wait.stop();
    ShowResult(State::Failed);
}

void CSynchronize::ShowResult(State state) {
    SetState(state);
    m_show.start(m_showMs);
}

void CSynchronize::SetState(State state) {
    m_state = state;
    emit stateChanged(state);
}
