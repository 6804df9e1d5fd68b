#pragma once
// The Upgrade command's transfer: it starts a device's firmware update through the device
// manager and waits for the transfer's result (step 3) under a guard time. The page paints its
// state on the Upgrade button:
//
//   Idle "Upgrade" --update started--> Downloading "Downloading... " (busy)
//        ^                                    |
//        +---- step-3 result: its box --------+
//        +---- guard ends: "Download firmware failed" (a later result still shows its box)
//
// While busy, Upgrade and Synchronize refuse to start. Boxes open after the notice that caused
// them has returned.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

#include "comm/notices.h"
#include "controls/pagecontext.h"

class CFirmwareUpgrade : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Downloading };
    static constexpr int kGuardMs = 60000;

    explicit CFirmwareUpgrade(const PageContext& context, QObject* parent = nullptr);

    void SetGuardTime(int ms) { m_guardMs = ms; }
    State GetState() const { return m_state; }
    // The busy mark: a firmware transfer started here is under way.
    bool Busy() const { return m_busy; }
    // An image upload's result clears the busy mark too.
    void ClearBusy() { m_busy = false; }
    uint32_t Device() const { return m_device; }
    const std::string& RequestId() const { return m_requestId; }

    // Starts the update of the device with the firmware file. False when the manager refuses it;
    // the manager's text ("Wrong file type"), if any, is then shown.
    bool Start(uint32_t id, const std::string& path);
    // The firmware transfer's result (step 3) for the device; a result for a device this
    // command did not start is ignored.
    void OnResult(uint32_t device, const RavikNG::StepResult& result);

signals:
    void stateChanged(CFirmwareUpgrade::State state);

private:
    void SetState(State state);
    void OnGuard();

    PageContext m_context;
    State m_state = State::Idle;
    bool m_busy = false;
    int m_guardMs = kGuardMs;
    uint32_t m_device = 0;
    std::string m_requestId;
    std::string m_path;
    QTimer m_guard;  // ends an update that gets no result
};
