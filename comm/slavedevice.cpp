/*
 * Builds the requests that reach a device through its master and stores the bus counts reported
 * back for it. The requests name the device by "SlaveId", the base class supplies the rest of the
 * common keys. Two helpers open a parameters request for the derived kinds, one through the base
 * version and one from the bare root. A firmware update is framed by a begin and an end message,
 * and the file's bytes are in neither.
 */
#include "comm/slavedevice.h"

#include <strings.h>

#include "core/files.h"
#include "core/records.h"

namespace RavikNG {
namespace {

// The firmware file header the devices skip: '*', a checksum and a 32-character product id.
constexpr int kFirmwareHeaderSize = 37;

}  // namespace

// CNGDevice is a virtual base, so the initialiser here runs only when this class is the most
// derived one; a class derived from it must pass store, record and services to CNGDevice itself.
CNGSlaveDevice::CNGSlaveDevice(CCache& store, uint32_t recordId, const PlatformServices& services)
    : CNGDevice(store, recordId, services) {
    SetFieldInt(Ravik2::Key::TotalMsg, 0);
    SetFieldInt(Ravik2::Key::CRCErrors, 0);
    SetFieldInt(Ravik2::Key::NoAnswer, 0);
}

uint32_t CNGSlaveDevice::GetMasterId() const {
    return GetFieldULong(Ravik2::Key::MasterId);
}

bool CNGSlaveDevice::GetParametersRequest(CKeyValueMessage& message) {
    if (!CNGDevice::GetParametersRequest(message)) return false;
    SetDeviceIdKey(message, "SlaveId");
    return true;
}

// Opens nothing and checks no id: called alone on an empty message, it leaves one without root or
// "Type".
bool CNGSlaveDevice::SetParametersRequest(CKeyValueMessage& message) {
    SetDeviceIdKey(message, "SlaveId");
    return true;
}

bool CNGSlaveDevice::OpenUnitParameters(CKeyValueMessage& message) const {
    // Tested before anything is written, so a refused message stays as the caller passed it.
    if (!HasDeviceId()) return false;
    message.SetName(kMessageRoot);
    message.SetString("Type", "SetParams");
    SetDeviceIdKey(message, "SlaveId");
    return true;
}

bool CNGSlaveDevice::OpenSlaveParameters(CKeyValueMessage& message) {
    // The qualified names bypass virtual dispatch. A plain call would land in the derived
    // override, and one that uses this helper would then call itself without end.
    return CNGDevice::SetParametersRequest(message) && CNGSlaveDevice::SetParametersRequest(message);
}

void CNGSlaveDevice::BeginUpdateFirmware(const std::string& requestId, const std::string&,
                                         CKeyValueMessage& message) {
    TraceDevice("CNGDevice::BeginUpdateFirmware::Send begin update firmware command\n");
    OpenMessage(message, "FieldUpdate");
    message.SetString("RequestId", RequestIdOr(requestId));
    message.SetString("Subtype", "Slave");
    SetDeviceIdKey(message, "SlaveId");
}

bool CNGSlaveDevice::EndUpdateFirmware(const std::string& firmwarePath, CKeyValueMessage& message) {
    TraceDevice("Send end update firmware (Slave)\n");
    uint32_t length = 0;
    // The 37 bytes skipped are 1 for '*', 4 for the checksum and 32 for the product id. A length
    // still 0 afterwards is only logged, and the message then carries "FileLength" 0.
    uint32_t sum = Ravik2::CheckSum(firmwarePath, length, kFirmwareHeaderSize);
    if (length == 0) LogDevice("Send end update firmware (Slave)::cannot read %s\n", firmwarePath.c_str());
    OpenMessage(message, "FieldUpdate");
    message.SetString("Subtype", "Slave");
    SetDeviceIdKey(message, "SlaveId");
    message.SetULong("FileLength", length);
    message.SetULong("CheckSum", sum);
    message.SetString("DeviceType", GetField(Ravik2::Key::ProgramId));
    message.SetString("RequestId", NewRequestId());
    return true;
}

void CNGSlaveDevice::HandleEvent(const CKeyValueMessage& message) {
    CNGDevice::HandleEvent(message);
    if (strcasecmp(message.GetString("Type").c_str(), "SystemEvent") != 0 ||
        strcasecmp(message.GetString("Subtype").c_str(), "Supervision") != 0)
        return;
    // Counts below 0 are not counts: they are stored as 0 with a log line. A count beyond the
    // int range is stored as the largest one, with a log line too.
    auto count = [&](const char* key) {
        bool beyondRange = false;
        int value = message.GetClampedInt(key, &beyondRange);
        // Tested before beyondRange, because a number far below 0 is out of range too and must end
        // as 0, not as the smallest int. So -3 becomes 0, while 5000000000 becomes 2147483647.
        if (value < 0) {
            LogDevice("CNGSlaveDevice::HandleEvent::Invalid %s %s, stored as 0\n", key,
                      message.GetString(key).c_str());
            value = 0;
        } else if (beyondRange) {
            LogDevice("CNGSlaveDevice::HandleEvent::Invalid %s %s, stored as %d\n", key,
                      message.GetString(key).c_str(), value);
        }
        return value;
    };
    // Each report replaces the stored counts, it does not add to them. The message's keys are
    // spelled differently from each other, two of them with a space, and must match what the
    // master sends.
    SetFieldInt(Ravik2::Key::TotalMsg, count("MessagesSent"));
    SetFieldInt(Ravik2::Key::CRCErrors, count("CRC Errors"));
    SetFieldInt(Ravik2::Key::NoAnswer, count("No Answer"));
}

}  // namespace RavikNG
