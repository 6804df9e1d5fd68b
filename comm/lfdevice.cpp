/*
 * Keeps the records of low-frequency units in step with what the units report, and builds their
 * parameter requests. A reply passes the device base's check first, then sensitivity, LF id and
 * Wiegand values are compared with the record. A differing sensitivity or LF id is taken into the
 * record, while a differing Wiegand value fails the check with an error text. Events feed the same
 * two storing methods. Units report the id and facility code in decimal but the record holds them
 * as hexadecimal text, so both sides become numbers before they are compared.
 */
#include "comm/lfdevice.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "core/records.h"

namespace RavikNG {
namespace {

// The decimal value of a reported number, or nothing when the text is not a whole number
// ("", "abc", "12x"). Values far out of range stay out of range (they are not cut to 32 bits).
bool ReportedNumber(const std::string& text, long long& value) {
    // For an empty text strtoll leaves end on the terminator, so without this test "" would pass
    // as the number 0.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

std::string LowerHex(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool IsReservedLFId(long long id) {
    static const int reserved[] = {0, 19, 53, 75, 77, 92, 127, 184, 213, 220, 254};
    // The range test comes first, so the table needs to list just the exceptions inside 0 to 254.
    if (id < 0 || id >= 255) return true;
    for (int r : reserved)
        if (id == r) return true;
    return false;
}

void CRavikLFPrimary::LoadParameters() {
    // The base writes zero input and output counts, so it must run before the unit's own values
    // are set below.
    CNGDevice::LoadParameters();
    SetFieldInt(Ravik2::Key::Sensitivity, 2);
    SetFieldInt(Ravik2::Key::LFId, 0);
    SetField(Ravik2::Key::FacilityCode, "");
    SetFieldInt(Ravik2::Key::WigandBitLength, 0);
    SetFieldInt(Ravik2::Key::Wiegand, 0);
    SetFieldInt(Ravik2::Key::Inputs, 2);
    SetFieldInt(Ravik2::Key::OutputCount, 3);
    SetFieldInt(Ravik2::Key::IsReader, 0);
}

bool CRavikLFPrimary::SetParametersRequest(CKeyValueMessage& message) {
    if (!OpenSlaveParameters(message)) return false;
    // A record without Wiegand output sends neither key. When a stored value is refused,
    // SendStored has already emptied the message, so the false result leaves no half-built
    // request.
    if (GetFieldInt(Ravik2::Key::Wiegand))
        return SendStored(message, "FacilityCode", Ravik2::Key::FacilityCode) &&
               SendStored(message, "WiegandType", Ravik2::Key::WigandBitLength);
    return true;
}

// The id arrives as a number and is stored as hexadecimal text: a reported 26 becomes "1a", which
// HexLow32 reads back as 26.
void CRavikLFPrimary::TakeLFId(long long id) {
    if (id != static_cast<long long>(HexLow32(GetField(Ravik2::Key::LFId))))
        SetField(Ravik2::Key::LFId, LowerHex(id));
}

void CRavikLFPrimary::TakeSensitivity(const CKeyValueMessage& message) {
    std::string sensitivity = message.GetString("Sensitivity");
    bool beyondRange = false;
    message.GetClampedInt("Sensitivity", &beyondRange);
    if (beyondRange) {
        LogDevice("ERROR!!! Invalid sensitivity %s, not stored\n", sensitivity.c_str());
        return;
    }
    // The reported text is stored as it came, not the converted number, so "03" stays "03".
    SetField(Ravik2::Key::Sensitivity, sensitivity);
}

bool CRavikLFPrimary::CheckSynchronization(const CKeyValueMessage& reply, std::string& error) {
    if (!CNGDevice::CheckSynchronization(reply, error)) return false;

    std::string sensitivity = reply.GetString("Sensitivity");
    // A sensitivity taken here stays in the record even when a later check makes this method
    // return false.
    if (!sensitivity.empty() && !ReportedEquals(reply, "Sensitivity", GetFieldInt(Ravik2::Key::Sensitivity)))
        TakeSensitivity(reply);

    std::string lfText = reply.GetString("LFId");
    if (!lfText.empty()) {
        long long id = 0;
        bool number = ReportedNumber(lfText, id);
        // The flag is needed beside the value: "12x" leaves 12 in id and would otherwise match a
        // stored "c".
        if (!number || id != static_cast<long long>(HexLow32(GetField(Ravik2::Key::LFId)))) {
            if (!number) {
                LogDevice("ERROR!!! Invalid LF ID %s", lfText.c_str());
                return false;
            }
            if (IsReservedLFId(id)) {
                TraceDevice("ERROR!!! Invalid LF ID %lld", id);
                return false;
            }
            TakeLFId(id);
        }
    }

    if (GetFieldInt(Ravik2::Key::Wiegand) == 0) return true;
    char text[256];
    int configuredLength = GetFieldInt(Ravik2::Key::WigandBitLength);
    int length = 0;
    // A missing WiegandType reads as 0, so it matches just a configured length of 0.
    if (!ReportedEquals(reply, "WiegandType", configuredLength, &length)) {
        std::snprintf(text, sizeof text, "Fail to synchronize Wiegand length  expected %d result %d",
                      configuredLength, length);
        error = text;
        return false;
    }
    std::string facility = reply.GetString("FacilityCode");
    std::string configured = GetField(Ravik2::Key::FacilityCode);
    long long reported = 0;
    // A reply without a facility code is accepted. Otherwise decimal meets hexadecimal: a reported
    // "255" matches a stored "ff".
    if (!facility.empty() &&
        (!ReportedNumber(facility, reported) || reported != static_cast<long long>(HexLow32(configured)))) {
        std::snprintf(text, sizeof text, "Fail to synchronize Facility code expected %s result %s",
                      configured.c_str(), facility.c_str());
        error = text;
        return false;
    }
    return true;
}

void CRavikLFPrimary::HandleEvent(const CKeyValueMessage& message) {
    CNGSlaveDevice::HandleEvent(message);
    if (strcasecmp(message.GetString("Type").c_str(), "Feedback") != 0 ||
        strcasecmp(message.GetString("Subtype").c_str(), "LF") != 0)
        return;
    std::string event = message.GetString("Event");
    auto is = [&](const char* name) { return strcasecmp(event.c_str(), name) == 0; };
    if (is("SetupModeEnd") || is("Supervision")) {
        std::string lfText = message.GetString("LFId");
        long long id = 0;
        if (!lfText.empty()) {
            // Events may carry any id an LF unit can hold (a byte), reserved ones included.
            if (!ReportedNumber(lfText, id) || id < 0 || id > 255)
                LogDevice("ERROR!!! Invalid LF ID %s in event, not stored", lfText.c_str());
            else
                TakeLFId(id);
        }
    }
    // Supervision is named in both conditions, so it refreshes the LF id and the sensitivity in
    // one event.
    if (is("ConfigChanged") || is("Supervision")) {
        std::string sensitivity = message.GetString("Sensitivity");
        // This compares texts, so "03" against a stored "3" is stored again, whereas the reply
        // check compares numbers.
        if (!sensitivity.empty() &&
            strcasecmp(sensitivity.c_str(), GetField(Ravik2::Key::Sensitivity).c_str()) != 0)
            TakeSensitivity(message);
    }
}

void CRavikLFSecondary::LoadParameters() {
    // The base zeroes both counts, so it has to come first.
    CNGDevice::LoadParameters();
    SetFieldInt(Ravik2::Key::Inputs, 2);
    SetFieldInt(Ravik2::Key::OutputCount, 3);
}

}  // namespace RavikNG
