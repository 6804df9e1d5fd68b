// The device manager's look-ups of device objects and the requests sent for one device.
#include <algorithm>
#include <cstring>

#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/readermanager.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/textlist.h"

namespace RavikNG {

using namespace Ravik2::RecordType;

// The process-wide lock is held while the pointer from FindDevice is in use, a pattern the other
// look-ups share. The wait is bounded, so false means either that there is no such device or that
// the lock was not obtained in time.
bool CReaderManager::DeviceExists(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    return lock.IsLocked() && FindDevice(id) != nullptr;
}

// Zero covers three cases: the lock timed out, the id has no device object, or the device has no
// master. FollowMaster treats all three as a reason to write the master again.
uint32_t CReaderManager::GetMasterIdOf(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return 0;
    CNGDevice* device = FindDevice(id);
    return device ? device->GetMasterId() : 0;
}

// A master is a device whose master id is its own: id 5 with master 5 is one, id 12 with master 5
// is not.
bool CReaderManager::IsMaster(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    return device && device->GetMasterId() == id;
}

// This is not the negation of IsMaster: an unknown device or a lock timeout makes both return
// false. A device whose master id is 0 counts as a slave here, so HandleMessage can give it a
// master again.
bool CReaderManager::IsKnownSlave(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    return device && device->GetMasterId() != id;
}

// An empty path clears the entry, which is how HandlePowerUp and HandleReply mark a firmware file
// as dealt with.
bool CReaderManager::SetFirmwareFile(uint32_t id, const std::string& path) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device) return false;
    device->SetFirmwareFile(path);
    return true;
}

// Empty text means no file, no device or no lock. HandlePowerUp queues nothing in that case.
std::string CReaderManager::GetFirmwareFile(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return {};
    CNGDevice* device = FindDevice(id);
    return device ? device->GetFirmwareFile() : std::string();
}

std::string CReaderManager::GetLPImageFile(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return {};
    CNGDevice* device = FindDevice(id);
    return device ? device->GetLPImageFile() : std::string();
}

// The device object writes its own request into the message and this method only sends it. Passing
// false as the last argument sends it to the device alone, where SetDeviceAddress passes true to
// broadcast.
void CReaderManager::SendEndUpdateFirmware(uint32_t id, const std::string& path) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    if (!device) return;
    CKeyValueMessage message;
    device->EndUpdateFirmware(path, message);
    SendRequest(id, message, false);
}

void CReaderManager::SendDateTime(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    if (!device) return;
    CKeyValueMessage message;
    device->SetDateTimeRequest(message);
    SendRequest(id, message, false);
}

bool CReaderManager::ActivateOutput(uint32_t id, int port, int state, int duration, int fourth) {
    (void)fourth;  // carried by the callers; the output command has no field for it
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device) return false;
    CKeyValueMessage message;
    // The device object may refuse the port, state or duration, and then nothing is sent. True
    // says the command was handed to SendRequest, not that the output has switched.
    if (!device->ActivateOutputRequest(port, state, duration, "", message)) return false;
    SendRequest(id, message, false);
    return true;
}

bool CReaderManager::SetDeviceAddress(uint32_t id, int force, int addRequestId) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device) return false;
    // The returned text is dropped on purpose: taking it here clears a refusal left by an earlier
    // attempt, so the one taken after a failed build belongs to this call.
    device->TakeRefusal();
    CKeyValueMessage message;
    std::string error;
    if (!BuildAddressChange(m_store, *device, error, message, force, addRequestId)) {
        // The device's own refusal is more specific than the builder's error text, which is logged
        // only when there is no refusal.
        const std::string refused = device->TakeRefusal();
        Ravik2::Trace("CReaderManager::SetDeviceAddress::Set address step failed:%s",
                      (refused.empty() ? error : refused).c_str());
        return false;
    }
    // The device's current address may be unusable: the change goes out by broadcast.
    SendRequest(id, message, true);
    return true;
}

// Only CheckSynchronization fills the error text. After a lock timeout or for a missing device it
// stays as the caller passed it, so HandleReply then reports a failed step with empty text.
bool CReaderManager::HandleParametersReply(uint32_t id, const CKeyValueMessage& reply, std::string& error) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device || !device->CheckSynchronization(reply, error)) return false;
    // A voltage that is no number from 0 to 1000 is no reading: it is logged and not stored.
    const std::string voltage = reply.GetString("Voltage");
    const double volts = reply.GetFloat("Voltage");
    // Empty text passes and overwrites the previous reading. "12.5" and "1000" are stored; "-1",
    // "1000.5" and "abc" are only logged. A rejected voltage does not fail the reply, which still
    // returns true.
    if (voltage.empty() || (Ravik2::IsNumeric(voltage) && volts >= 0.0 && volts <= 1000.0))
        m_store.SetString(id, Ravik2::Key::Voltage, voltage);
    else
        Ravik2::Trace("Device [%u] Voltage %s out of range, not stored", static_cast<unsigned>(id),
                      voltage.c_str());
    const std::string version = reply.GetString("SoftwareVersion");
    // Unlike the voltage, an empty version leaves the stored one as it was.
    if (!version.empty()) m_store.SetString(id, Ravik2::Key::SoftwareVersion, version);
    return true;
}

// The stored record type picks the class and the cast confirms that the object matches it, so a
// mismatch gives false instead of a call on the wrong class. Other record types return false with
// the error text untouched.
bool CReaderManager::HandleAddressReply(uint32_t id, const CKeyValueMessage& reply, std::string& error) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device) return false;
    if (m_store.IsProgramId(id, RfReader)) {
        auto* reader = dynamic_cast<CRFReader*>(device);
        return reader && reader->CheckAddressReply(reply, error);
    }
    if (m_store.IsProgramId(id, Espa)) {
        auto* espa = dynamic_cast<CEspaDevice*>(device);
        return espa && espa->CheckAddressReply(reply, error);
    }
    return false;
}

// The handler runs with the lock held. If the lock cannot be had in time, the event is dropped
// without a trace.
void CReaderManager::DispatchDeviceEvent(uint32_t id, const CKeyValueMessage& message) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    if (CNGDevice* device = FindDevice(id)) device->HandleEvent(message);
}

bool CReaderManager::ParseBadgeMessage(uint32_t readerId, const CKeyValueMessage& message,
                                       BadgeEvent& event) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    // A cast of a null pointer gives null, so a missing device and one that is no reader end the
    // same way, with false. The lock is released on return, before HandleMessage sends the badge
    // notice.
    auto* reader = dynamic_cast<CNGReader*>(FindDevice(readerId));
    return reader && reader->SendRawData(message, event);
}

// The address is written only when the result is true.
bool CReaderManager::GetDeviceIpAddress(uint32_t id, in_addr& address) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    CNGDevice* device = FindDevice(id);
    if (!device) return false;
    if (m_store.IsProgramId(id, Espa)) {
        auto* espa = dynamic_cast<CEspaDevice*>(device);
        if (!espa) return false;
        address.s_addr = espa->GetIpAddress();
        return true;
    }
    const uint32_t master = device->GetMasterId();
    // A slave has no address of its own here and answers with its master's: id 12 with master 5
    // yields the address of device 5. A master skips the second look-up.
    CNGDevice* addressed = master == id ? device : FindDevice(master);
    auto* reader = dynamic_cast<CRFReader*>(addressed);
    if (!reader) return false;
    address.s_addr = reader->GetIpAddress();
    return true;
}

// True needs a full block. One byte short, the image is stored but the result is false; ten bytes
// too many, the tail is ignored and the result is true. A null image counts as zero bytes whatever
// the count says.
bool CReaderManager::StoreLPImage(uint32_t id, const uint8_t* image, size_t count) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    // Only the bytes that arrived are copied; the device object zero-fills the rest of its block.
    const size_t copied = image ? std::min<size_t>(count, kLPImageSize) : 0;
    CNGDevice* device = FindDevice(id);
    bool kept = false;
    // The flag stays false for other record types and for failed casts, so the trace about an
    // incomplete image appears only when something was stored.
    if (m_store.IsProgramId(id, RfReader)) {
        if (auto* reader = dynamic_cast<CRFReader*>(device)) {
            reader->SetImage(image, copied);
            kept = true;
        }
    } else if (m_store.IsProgramId(id, Espa)) {
        if (auto* espa = dynamic_cast<CEspaDevice*>(device)) {
            espa->SetImage(image, copied);
            kept = true;
        }
    }
    // A short image is kept for inspection but is no successful upload.
    if (kept && copied < kLPImageSize)
        Ravik2::Trace("CReaderManager::StoreLPImage -- image of %zu bytes is incomplete", count);
    return kept && copied == kLPImageSize;
}

}  // namespace RavikNG
