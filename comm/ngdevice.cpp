/*
 * Builds the protocol requests common to the devices and applies their replies and events to the
 * device's record. Request methods fill a message the caller passes in and return false when it
 * must not be sent. Settings go through a check against their field declaration on the way; a
 * failed check leaves its reason in m_refusal until TakeRefusal collects it. LoadFromDatabase sets
 * the device id that addressed requests depend on, so it has to run before them. Derived classes
 * call the base methods first and then add or overwrite their own values.
 */
#include "comm/ngdevice.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "comm/commtext.h"
#include "comm/platform.h"
#include "core/cache.h"
#include "core/fielddecl.h"
#include "core/hextext.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"

namespace RavikNG {
namespace {

std::string FormatLocal(std::time_t when, const char* format) {
    tzset();  // the time zone as the environment gives it now
    std::tm local{};
    // A time that cannot be converted gives an empty text, not a made-up date.
    if (!localtime_r(&when, &local)) return {};
    char buffer[128] = {};
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

}  // namespace

std::string FormatRequestDate(std::time_t when) {
    // The trailing %w adds the weekday as one digit, with 0 for Sunday.
    return FormatLocal(when, "%m/%d/%Y %w");
}
std::string FormatRequestTime(std::time_t when) {
    return FormatLocal(when, "%H:%M:%S");
}

uint32_t HexLow32(const std::string& text) {
    // Higher digits are dropped by the cast: "100000001" gives 1.
    return static_cast<uint32_t>(Ravik2::HexToUInt64(text));
}

bool ReportedEquals(const CKeyValueMessage& reply, const char* key, int configured, int* reported) {
    bool beyondRange = false;
    int value = reply.GetClampedInt(key, &beyondRange);
    if (reported) *reported = value;
    // The range flag matters at the limits: "4294967297" is clamped to 2147483647 and would
    // otherwise equal a configured 2147483647. A missing key reads as 0.
    return !beyondRange && value == configured;
}

// ---- CNGDevice

CNGDevice::CNGDevice(CCache& store, uint32_t recordId, const PlatformServices& services)
    : m_store(store), m_services(&services), m_recordId(recordId) {}

std::time_t CNGDevice::Now() const {
    return m_services->clock();
}

CNGDevice::~CNGDevice() = default;

void CNGDevice::OpenMessage(CKeyValueMessage& message, const char* type) {
    message.SetName(kMessageRoot);
    message.SetString("Type", type);
}

void CNGDevice::AddSlaveId(CKeyValueMessage& message) const {
    if (IsSlave()) SetDeviceIdKey(message, "SlaveId");
}

std::string CNGDevice::RequestIdOr(const std::string& requestId) {
    // A caller's id is kept so that the answer can be matched to its request; an empty one draws
    // the next number from the shared counter.
    return requestId.empty() ? NewRequestId() : requestId;
}

void CNGDevice::TraceDevice(const char* format, ...) const {
    char buffer[500] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", never as the format, so a percent sign
    // inside a device value is not read as a conversion. Longer texts are cut to 499 characters.
    Ravik2::TraceObject(m_store, m_recordId, "%s", buffer);
}

void CNGDevice::LogDevice(const char* format, ...) const {
    char buffer[400] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Ravik2::Trace("Device [%u] %s", m_recordId, buffer);
}

std::string CNGDevice::TakeRefusal() const {
    std::string reason;
    // The swap empties m_refusal, so a reason is handed out once and cannot be mistaken for the
    // result of a later request.
    reason.swap(m_refusal);
    return reason;
}

std::string CNGDevice::ShownName() const {
    const std::string name = GetField(Ravik2::Key::Name);
    return name.empty() ? GetDeviceId() : name;
}

bool CNGDevice::Refuse(CKeyValueMessage& message, const std::string& reason) const {
    m_refusal = reason;
    LogDevice("%s\n", reason.c_str());
    // Keys may already have been added when a value is refused. Replacing the whole message keeps
    // a partial request from being sent, and the constant false lets callers return this call
    // directly.
    message = CKeyValueMessage();
    return false;
}

bool CNGDevice::ReadStored(const char* storeKey, uint64_t& value, uint32_t mask) const {
    const Ravik2::FieldVerdict verdict =
        Ravik2::CheckStoredField(m_store, m_recordId, storeKey, mask, ShownName());
    if (!verdict) {
        // On failure the caller's value stays untouched and the reason is kept here; nothing is
        // logged until Refuse is called.
        m_refusal = verdict.reason;
        return false;
    }
    value = verdict.value;
    return true;
}

bool CNGDevice::SendStored(CKeyValueMessage& message, const char* messageKey, const char* storeKey, SendAs as,
                           uint32_t mask) const {
    uint64_t value = 0;
    // The check runs for each output form, even for Text, where the number itself is not used and
    // the stored text is sent.
    if (!ReadStored(storeKey, value, mask)) return Refuse(message, m_refusal);
    std::string text;
    if (as == SendAs::Number) text = std::to_string(value);
    if (as == SendAs::Text) text = GetField(storeKey);
    if (as == SendAs::Address) text = Ravik2::FormatIPv4Value(static_cast<uint32_t>(value));
    message.SetString(messageKey, text);
    // Marking must follow SetString, because setting a key clears its mark.
    message.MarkStored(messageKey);
    return true;
}

bool CNGDevice::HasDeviceId() const {
    if (!GetDeviceId().empty()) return true;
    uint64_t ignored = 0;
    // The result is already known to be false; this read is made for its side effect, which
    // records why the stored id was not accepted.
    ReadStored(Ravik2::Key::Neuron, ignored);
    return false;
}

void CNGDevice::SetDeviceIdKey(CKeyValueMessage& message, const char* key) const {
    message.SetString(key, GetDeviceId());
    message.MarkStored(key);
}

std::string CNGDevice::GetField(const char* key) const {
    return Ravik2::Text(m_store, m_recordId, key);
}

int CNGDevice::GetFieldInt(const char* key) const {
    return Ravik2::Int(m_store, m_recordId, key);
}

uint32_t CNGDevice::GetFieldULong(const char* key) const {
    return Ravik2::DWord(m_store, m_recordId, key);
}

void CNGDevice::SetField(const char* key, const std::string& value) const {
    // The method can be const because the change goes into the store and not into this object.
    m_store.SetStdString(m_recordId, key, value);
}

void CNGDevice::SetFieldInt(const char* key, int value) const {
    m_store.SetInt(m_recordId, key, value);
}

void CNGDevice::SetFieldULong(const char* key, uint32_t value) const {
    m_store.SetULong(m_recordId, key, value);
}

void CNGDevice::LoadFromDatabase() {
    // Only an id its declaration takes addresses the device: "00:00:00:D4:E5:F6", "+D4E5F6" or
    // 13 digits leave it without one, and every request that needs one is refused naming it.
    const Ravik2::FieldVerdict neuron = Ravik2::CheckStoredField(m_store, m_recordId, Ravik2::Key::Neuron);
    // The text is rebuilt from the checked number, so the id has one spelling however the record
    // writes it. A failed check gives the empty id that the request methods test for.
    m_deviceId = neuron ? Ravik2::UInt64ToMac(neuron.value) : std::string();
}

bool CNGDevice::EndUpdateFirmware(const std::string&, CKeyValueMessage&) {
    // The base has no closing step for a firmware update: it leaves the message as it is and
    // reports that there is nothing to send.
    return false;
}

bool CNGDevice::GetParametersRequest(CKeyValueMessage& message) {
    // HasDeviceId is used instead of a plain empty test so that a refusal reason is available
    // afterwards.
    if (!HasDeviceId()) return false;
    OpenMessage(message, "GetParams");
    message.SetString("RequestId", NewRequestId());
    AddSlaveId(message);
    return true;
}

bool CNGDevice::SetParametersRequest(CKeyValueMessage& message) {
    if (!HasDeviceId()) {
        TraceDevice("CIRReader::SetParametersRequest::Fail to send request");
        return false;
    }
    OpenMessage(message, "SetParams");
    // No settings are added here; derived classes append theirs to this opened message after a
    // true result.
    message.SetString("RequestId", NewRequestId());
    return true;
}

bool CNGDevice::SetDateTimeRequest(CKeyValueMessage& message) {
    if (GetDeviceId().empty()) return false;
    // The clock is read once for both keys. Two readings around midnight could pair the old date
    // with the new time.
    std::time_t now = Now();
    OpenMessage(message, "SetParams");
    message.SetString("Date", FormatRequestDate(now));
    message.SetString("Time", FormatRequestTime(now));
    message.SetString("RequestId", NewRequestId());
    return true;
}

bool CNGDevice::UnregisterRequest(CKeyValueMessage& message) {
    if (GetDeviceId().empty()) return false;
    TraceDevice("Send unregister reuqest to reader\n");
    OpenMessage(message, "Unregister");
    SetDeviceIdKey(message, "Destination");
    AddSlaveId(message);
    return true;
}

bool CNGDevice::ActivateOutputRequest(uint32_t port, uint32_t state, uint32_t duration,
                                      const std::string& requestId, CKeyValueMessage& message) {
    TraceDevice("Set output %u to  %u for %u \n", port, state, duration);
    OpenMessage(message, "Command");
    message.SetString("RequestId", RequestIdOr(requestId));
    message.SetString("Subtype", "Activate");
    message.SetULong("Port", port);
    // Any non-zero state is sent as "Close" and zero as "Open".
    message.SetString("State", state ? "Close" : "Open");
    message.SetULong("Duration", duration);
    AddSlaveId(message);
    return true;
}

bool CNGDevice::PulseOutputRequest(const std::string& requestId, CKeyValueMessage& message) {
    // The call is virtual, so a class that overrides ActivateOutputRequest also changes what a
    // pulse sends.
    return ActivateOutputRequest(250, 1, 3000, requestId, message);
}

bool CNGDevice::ResetRequest(const std::string& requestId, CKeyValueMessage& message) {
    OpenMessage(message, "Command");
    message.SetString("Subtype", "Reset");
    message.SetString("Param", "All");
    message.SetString("RequestId", RequestIdOr(requestId));
    AddSlaveId(message);
    return true;
}

bool CNGDevice::TestRequest(const std::string& requestId, CKeyValueMessage& message, int repeat,
                            int clearStatistics) {
    TraceDevice("Send test device command\n");
    OpenMessage(message, "Command");
    message.SetString("Subtype", "Test");
    message.SetString("RequestId", RequestIdOr(requestId));
    if (clearStatistics) message.SetString("ClearStats", "1");
    // Zero and negative counts leave the key out. The test must precede the cast, which would turn
    // -1 into 4294967295.
    if (repeat > 0) message.SetULong("Repeat", static_cast<uint32_t>(repeat));
    AddSlaveId(message);
    return true;
}

bool CNGDevice::CheckSynchronization(const CKeyValueMessage& reply, std::string& error) {
    // The ids are compared as exact texts, so a different letter case or separator counts as
    // another device.
    if (reply.GetString("DeviceId") != GetDeviceId()) {
        error = "Fail to synchronize Mac address";
        return false;
    }
    return true;
}

void CNGDevice::LoadParameters() {
    // These zeros are the starting point for a device without inputs or outputs; derived classes
    // overwrite them after calling this.
    SetFieldInt(Ravik2::Key::Inputs, 0);
    SetFieldInt(Ravik2::Key::OutputCount, 0);
    SetFieldInt(Ravik2::Key::IsReader, 0);
}

void CNGDevice::LoadInputNames() {
    // The count comes from the record, so LoadParameters has to set it first. With 2 inputs,
    // InputName_1 becomes "Input #1" and InputName_2 "Input #2", replacing names already stored.
    int inputs = GetFieldInt(Ravik2::Key::Inputs);
    for (int n = 1; n <= inputs; ++n) {
        char key[32], value[32];
        std::snprintf(key, sizeof key, "InputName_%d", n);
        std::snprintf(value, sizeof value, "Input #%d", n);
        SetField(key, value);
    }
}

void CNGDevice::HandleEvent(const CKeyValueMessage& message) {
    std::string type = message.GetString("Type");
    std::string subtype = message.GetString("Subtype");
    if (strcasecmp(type.c_str(), "SystemEvent") == 0 && strcasecmp(subtype.c_str(), "Supervision") == 0) {
        // The time stored is this computer's clock on arrival, not a time taken from the message.
        SetFieldInt(Ravik2::Key::LastSeen, static_cast<int32_t>(Now()));
    } else if (type == "Command" && subtype == "Test") {
        double voltage = message.GetFloat("Voltage");
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well. The limits 0 and 1000 themselves are accepted.
        if (!(voltage >= 0.0 && voltage <= 1000.0)) {
            LogDevice("CNGDevice::HandleEvent::Voltage %s out of range, not stored\n",
                      message.GetString("Voltage").c_str());
            return;
        }
        m_store.SetDouble(GetRecordId(), Ravik2::Key::Voltage, voltage);
    }
}

}  // namespace RavikNG
