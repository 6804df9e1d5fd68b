#pragma once
// The synchronisation of the devices: the order of its steps (a master's address, then its
// parameters sent, then read back; a device that is not on the network starts at the
// parameters), the requests of each step, the retries of a failed step, and the paced first
// step of every device at the start.
//
// The step numbers (kStepAddress ... kStepParametersRead) are those of comm/notices.h, which
// the result notices carry. Device objects are used under the process-wide lock; no notice is
// sent while it is held.
#include <cstdint>
#include <string>

#include "comm/notices.h"
#include "comm/worker.h"

class CCache;

namespace RavikNG {

class CKeyValueMessage;
class CNGDevice;
struct ManagerTiming;

// What the synchronisation needs of the device manager.
class ISyncHost {
public:
    virtual ~ISyncHost() = default;
    // The device object of a record; the caller holds the process-wide lock. nullptr when none.
    virtual CNGDevice* FindDevice(uint32_t id) = 0;
    virtual void SendRequest(uint32_t device, CKeyValueMessage message, bool broadcast) = 0;
    virtual void NotifyOperationResult(uint32_t id, const StepResult& result) = 0;
};

// The address-change request of a master (the address step, and a change asked for by hand);
// false, nothing built, for a device that is no master or whose request is refused (error: why).
bool BuildAddressChange(CCache& store, CNGDevice& device, std::string& error, CKeyValueMessage& message,
                        int force, int addRequestId);

class CSyncDriver {
public:
    // How often a step the device failed is sent before the synchronisation gives up.
    static constexpr int kSyncTries = 3;

    // The store keeps each device's "SyncAttempt"; timing is read at each pause. Both and the host
    // outlive the driver.
    CSyncDriver(CCache& store, ISyncHost& host, const ManagerTiming& timing);

    // The first step of a master at the start: its address, unless it has a fixed one.
    static uint32_t FirstMasterStep(bool useDhcp) { return useDhcp ? kStepAddress : kStepParametersSent; }
    // The step that follows one that passed; 0 after the last.
    static uint32_t NextStep(uint32_t step);

    // Sends the step's requests. A step whose builder refuses a stored value
    // (CNGDevice::TakeRefusal) sends nothing of the step and ends the device's synchronisation at
    // once with the reason: no try is left ("SyncAttempt" is set to kSyncTries) and the result
    // notice says it ended.
    void SyncDevice(uint32_t id, int step);
    // The result of a step: a synchronisation step that failed is sent again while tries are
    // left; the result notice says whether the device's synchronisation ended with it.
    void Report(uint32_t id, uint32_t step, uint32_t result, const std::string& text);
    // The device answered the step as it should: its success, then the next step.
    void Passed(uint32_t id, uint32_t step, const std::string& text = {});

    // The first step of every device: the RF masters, a pause, the ESPA masters, a pause, then
    // each slave with a pause after it. Ends at its next pause once Cancel was called.
    void SynchronizeDevices();
    // A slave the start synchronises (the slave query lists ESPA interfaces too: they are masters).
    bool IsStartSlave(uint32_t id);
    void Cancel() { m_cancel.Set(); }
    void ResetCancel() { m_cancel.Reset(); }
    bool Cancelled() const { return m_cancel.IsSet(); }

private:
    // Builds every message of the step before any is sent; false when the step has none to send.
    bool BuildStep(CNGDevice& device, int step, CKeyValueMessage& message, CKeyValueMessage& display,
                   bool& withDisplay, std::string& error);
    // The step's result notice, without the retries of Report. ended: the device's
    // synchronisation ends with it.
    void Notify(uint32_t id, uint32_t step, uint32_t result, const std::string& text, bool ended = false);
    // The start's pause; true when the start was cancelled (at once, or during the pause).
    bool Pause(uint32_t ms);

    CCache& m_store;
    ISyncHost& m_host;
    const ManagerTiming& m_timing;
    CStopFlag m_cancel;  // set by Cancel, cleared by ResetCancel
};

}  // namespace RavikNG
