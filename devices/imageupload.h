#pragma once
// The Upload LP command's transfer: it asks the device manager to read a master's image back
// and, once the read succeeded, has the import wizard opened for that master a moment later.
// The page paints its state on the Upload LP button:
//
//   Idle "Upload LP" --request--> Uploading "Uploading..." (a second request is refused)
//        ^                              |
//        +-- step-1 failure of the upload device: "Upload LP failed" and its reason (the
//        |   upload device is forgotten)
//        +-- step-1 success of the upload device --wizard delay--> wizardDue(the upload device)
//
// A result of another device (a read started elsewhere) is not this command's: ignored. Every
// read the manager takes ends with one result. While the wizard waits for its delay, the page
// refuses a new request as it does while uploading.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

#include "comm/notices.h"
#include "controls/pagecontext.h"

// The page's first line of a failure with the reason the result carries on its second line and
// after (none when the result has none).
std::string WithReason(const std::string& first, const RavikNG::StepResult& result);

class CImageUpload : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Uploading };
    static constexpr int kWizardDelayMs = 250;

    explicit CImageUpload(const PageContext& context, QObject* parent = nullptr);

    void SetWizardDelay(int ms) { m_wizardDelayMs = ms; }
    State GetState() const { return m_state; }
    // Whether a read image's wizard waits for the end of its delay.
    bool WizardPending() const { return m_wizardPending; }
    // Ends the wizard's delay: the wizard is due for the upload device when one was pending,
    // once. The delay's timer calls it (tests call it in place of waiting).
    void EndWizardDelay();
    // The master whose image is read (0: none).
    uint32_t UploadDevice() const { return m_device; }

    bool Uploading() const { return m_state == State::Uploading; }
    void Start(uint32_t master);
    // The image read's result (step 1) for the device; a result for another device is ignored.
    void OnResult(uint32_t device, const RavikNG::StepResult& result);

signals:
    void stateChanged(CImageUpload::State state);
    // The image of the master was read: the wizard opens for it (after the wizard's delay).
    void wizardDue(uint32_t master);

private:
    void SetState(State state);

    PageContext m_context;
    State m_state = State::Idle;
    int m_wizardDelayMs = kWizardDelayMs;
    uint32_t m_device = 0;
    bool m_wizardPending = false;  // a read image's wizard is due when the delay ends
    QTimer m_wizardTimer;          // the delay before the wizard opens
};
