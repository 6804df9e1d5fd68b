/*
 * Takes devices through their synchronisation one step at a time. SyncDevice builds and sends a
 * step; its outcome comes back through Passed, which goes on to the next step, or through Report,
 * which sends a failed one again. SynchronizeDevices only sends first steps. The driver does not
 * remember which step a device is at: the caller hands the number back, and the count of tries is
 * kept in the device's record. The lock is taken anew for each step and given back before a notice
 * goes out.
 */
#include "comm/syncdriver.h"

#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/managerutil.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/readermanager.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/trace.h"

namespace RavikNG {

using namespace Ravik2::RecordType;
namespace Key = Ravik2::Key;

// The record's type picks the class to cast to, and the cast then checks the object itself. A
// record and an object that disagree therefore give "Unknown Device" instead of a wrong pointer.
bool BuildAddressChange(CCache& store, CNGDevice& device, std::string& error, CKeyValueMessage& message,
                        int force, int addRequestId) {
    const uint32_t id = device.GetRecordId();
    CNetworkMaster* master = nullptr;
    if (store.IsProgramId(id, RfReader)) master = dynamic_cast<CRFReader*>(&device);
    if (store.IsProgramId(id, Espa)) master = dynamic_cast<CEspaDevice*>(&device);
    if (!master) {
        error = "Unknown Device";
        return false;
    }
    return master->SetReaderAddress(error, message, force, addRequestId);
}

CSyncDriver::CSyncDriver(CCache& store, ISyncHost& host, const ManagerTiming& timing)
    : m_store(store), m_host(host), m_timing(timing) {}

// Any number outside the sequence gives 0 as well, so Passed sends nothing after a result that
// belongs to no synchronisation step.
uint32_t CSyncDriver::NextStep(uint32_t step) {
    if (step == kStepAddress) return kStepParametersSent;
    if (step == kStepParametersSent) return kStepParametersRead;
    return 0;
}

// ---- one step

bool CSyncDriver::BuildStep(CNGDevice& device, int step, CKeyValueMessage& message, CKeyValueMessage& display,
                            bool& withDisplay, std::string& error) {
    switch (step) {
        case kStepAddress:
            return BuildAddressChange(m_store, device, error, message, 0, 1);
        case kStepParametersSent: {
            if (!device.SetParametersRequest(message)) return false;
            auto* rdu = dynamic_cast<CSlaveRDU*>(&device);
            // The assignment is meant: for a CSlaveRDU the outcome of the display request is also
            // the outcome of the step, so a display that cannot be built holds back the parameters
            // too. Other devices pass with withDisplay left false.
            return !rdu || (withDisplay = rdu->DisplayRequest(display));
        }
        case kStepParametersRead:
            return device.GetParametersRequest(message);
        default:
            return false;
    }
}

void CSyncDriver::SyncDevice(uint32_t id, int step) {
    Ravik2::TraceObject(m_store, id, "Sync device step %d", step);
    // Guards the device pointer found below, which is used up to the last SendRequest. When the
    // lock is not obtained in time, the step is not sent and no notice goes out.
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = m_host.FindDevice(id);
    if (!device) {
        Ravik2::Trace("CReaderManager::SyncDevice Unknown device\n");
        return;
    }
    device->TakeRefusal();  // one left by an earlier build
    // Every message of the step is built before any is sent: a refused one leaves the step
    // unsent as a whole.
    CKeyValueMessage message, display;
    bool withDisplay = false;
    std::string error;
    const bool built = BuildStep(*device, step, message, display, withDisplay, error);
    // A stored value past its declaration (or an id no device can have): the device's
    // synchronisation ends here with the reason, no try left, reported once the lock is given back.
    if (const std::string refused = device->TakeRefusal(); !refused.empty()) {
        // With the count at its limit, a late failure of an earlier request finds no try left in
        // Report and cannot start the device again.
        m_store.SetInt(id, Key::SyncAttempt, kSyncTries);
        lock.Unlock();
        Notify(id, static_cast<uint32_t>(step), 0, refused, true);
        return;
    }
    // Not built, yet without a refusal: the step ends here with no request, no notice and no
    // change to the count.
    if (!built) {
        if (step == kStepAddress)
            Ravik2::Trace("CReaderManager::SyncDevice::Set address step failed:%s", error.c_str());
        return;
    }
    m_host.SendRequest(id, message, step == kStepAddress);
    if (withDisplay) m_host.SendRequest(id, display, false);
}

// Step numbers outside the synchronisation are passed on as a plain notice, with no retry and
// ended false.
void CSyncDriver::Report(uint32_t id, uint32_t step, uint32_t result, const std::string& text) {
    bool ended = false;
    if (step >= kStepAddress && step <= kStepParametersRead) {
        if (result) {
            // A success clears the count, so the next step begins with all its tries. Only the
            // last step, which has no successor, ends the synchronisation by succeeding.
            m_store.SetInt(id, Key::SyncAttempt, 0);
            ended = NextStep(step) == 0;
        } else {
            int attempts = 0;
            m_store.GetInt(id, Key::SyncAttempt, attempts);
            // With kSyncTries 3 and a count of 0, the first three failures raise it to 1, 2 and 3
            // and send the step again. The fourth finds 3 and ends, so a step goes out four times
            // at most.
            ended = attempts >= kSyncTries;
            if (!ended) {
                m_store.SetInt(id, Key::SyncAttempt, attempts + 1);
                SyncDevice(id, static_cast<int>(step));
            }
        }
    }
    Notify(id, step, result, text, ended);
}

// The success must be reported before the next step is sent. In the other order, Report's reset to
// 0 would wipe the kSyncTries that SyncDevice stores when that next step is refused.
void CSyncDriver::Passed(uint32_t id, uint32_t step, const std::string& text) {
    Report(id, step, 1, text);
    if (const uint32_t next = NextStep(step)) SyncDevice(id, static_cast<int>(next));
}

// On success the caller's text is dropped and "Successful" is shown; only a failure carries its
// own text.
void CSyncDriver::Notify(uint32_t id, uint32_t step, uint32_t result, const std::string& text, bool ended) {
    StepResult record;
    const std::string shown = result ? std::string("Successful") : text;
    Ravik2::TraceObject(m_store, id, "Startup step [%d] result [%d] error Msg : [%s]", static_cast<int>(step),
                        static_cast<int>(result), shown.c_str());
    record.step = step;
    CopyField(record.text, shown);
    record.result = result;
    record.ended = ended;
    m_host.NotifyOperationResult(id, record);
}

// ---- the start

bool CSyncDriver::IsStartSlave(uint32_t id) {
    return id != 0 && !m_store.IsProgramId(id, Espa);
}

// Masters come first because the slaves' requests are relayed by them. No lock is held here, so
// other work can use the devices during the pauses.
void CSyncDriver::SynchronizeDevices() {
    for (const char* type : {RfReader, Espa}) {
        CDWordArray ids;
        m_store.GetIdsOfType(type, ids);
        for (uint32_t id : ids) {
            if (id == 0) continue;
            // Masters of one type follow each other without a pause, so the cancel flag is looked
            // at before each of them.
            if (m_cancel.IsSet()) return;
            int useDhcp = 0;
            m_store.GetInt(id, Key::UseDhcp, useDhcp);
            SyncDevice(id, static_cast<int>(FirstMasterStep(useDhcp != 0)));
        }
        if (Pause(m_timing.masterPauseMs)) return;
    }
    CDWordArray slaves;
    // The ids are read once, before the pauses; a slave removed meanwhile is caught by the
    // FindDevice check in SyncDevice.
    m_store.GetIdsOfType(NGSlaveDevice, slaves);
    for (uint32_t id : slaves) {
        if (!IsStartSlave(id)) continue;
        SyncDevice(id, kStepParametersSent);
        if (Pause(m_timing.slavePauseMs)) return;
    }
    Ravik2::Trace("Device synchronisation started for every device");
}

// A pause of 0 ms does not wait but still reads the flag, so the start can be cancelled even with
// pauses switched off.
bool CSyncDriver::Pause(uint32_t ms) {
    // Waits in slices of at most 100 ms and ends at once when the start is cancelled.
    return ms ? m_cancel.WaitFor(ms) : m_cancel.IsSet();
}

}  // namespace RavikNG
