#pragma once
// The Synchronize command: it resets a device's synchronisation attempts, starts its
// synchronisation through the device manager and waits for the device's parameters (a GetParams
// reply). The page paints the label of each state on the Synchronize button:
//
//   Idle "Synchronize" --Start--> Running "Synchronizing..." --reply--> Succeeded "Succesfull" --+
//        ^                               |                                                     |
//        |                               +--wait ends, or the chain ends--> Failed "Failed" (red) +
//        |                                                                                     |
//        +------------------------------------- show time ends --------------------------------+
//
// While it runs, Synchronize and Upgrade refuse to start. A reply outside the wait (a late one)
// still shows the success. The waits are named child timers, so a test can end one at will.
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "controls/pagecontext.h"

// Resets the device's synchronisation attempts and starts its synchronisation with the first
// step of its type.
void StartDeviceSync(const PageContext& context, uint32_t device);

class CSynchronize : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Running, Succeeded, Failed };
    // What the button shows in a state: the caption's text id, drawn red when failed.
    struct Label {
        int textId;
        bool failed;
    };
    static constexpr int kWaitMs = 5000;  // a synchronisation without a reply has failed
    static constexpr int kShowMs = 5000;  // the result stays on the button

    explicit CSynchronize(const PageContext& context, QObject* parent = nullptr);

    void SetTiming(int waitMs, int showMs);
    State GetState() const { return m_state; }
    bool Running() const { return m_state == State::Running; }
    static Label LabelOf(State state);

    // Starts the device's synchronisation with the first step of its type.
    void Start(uint32_t device);
    // The device's parameters arrived: the synchronisation succeeded.
    void OnReply();
    // The device's synchronisation ended without its parameters (a step refused a stored value,
    // or the last try failed): it has failed, at once, without waiting out the wait.
    void OnEnded();

signals:
    void stateChanged(CSynchronize::State state);

private:
    void SetState(State state);
    void ShowResult(State state);

    PageContext m_context;
    State m_state = State::Idle;
    int m_showMs = kShowMs;
    QTimer m_wait;  // the wait for the device's parameters
    QTimer m_show;  // how long the result stays shown
};
