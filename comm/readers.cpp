/*
 * Turns badge reports into events and keeps the reader settings of a record in step with the
 * device. CNGReader does the shared work: it checks a report value by value, fills the settings
 * with defaults, sends them and compares the device's reply with the record. The bus kinds wrap
 * those steps, adding the slave layer's part of the request, their own input and output counts and
 * their own reading of a report. CProxReader also keeps copies of five record values, which its
 * reply check compares against, so they have to be read again after a database load.
 */
#include "comm/readers.h"

#include <strings.h>

#include <chrono>

#include "comm/commtext.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/numbers.h"
#include "core/records.h"

namespace RavikNG {
namespace {

// The group value of a badge report relayed by an LF unit.
constexpr uint32_t kLFGroup = 0x19;

uint32_t TickMs() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the tick wraps to 0 after 2^32 ms, about 49.7 days.
    // Compare two ticks by unsigned subtraction, not by which is larger.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A message value read as a decimal number the way atoi reads it (leading blanks, a sign,
// digits), saturating at the int limits; 0 when none.
int AtoiValue(const CKeyValueMessage& message, const char* key) {
    return ClampedAtoi(message.GetString(key));
}

// The record id whose "Neuron" is the badge or unit id, zero-extended to 64 bits.
uint32_t FindNeuron32(CCache& store, uint32_t id) {
    return store.FindByNeuron(static_cast<uint64_t>(id));
}

}  // namespace

// ---- CNGReader

CNGReader::CNGReader(CCache& store, uint32_t recordId, const PlatformServices& services)
    : CNGDevice(store, recordId, services) {}

// Values are checked in a fixed order and the first bad one ends the parse, so a refused event is
// only partly filled. The caller must not use it after false.
bool CNGReader::SendRawData(const CKeyValueMessage& message, BadgeEvent& event) {
    uint32_t now = static_cast<uint32_t>(Now());
    event.time = now;
    event.tick = TickMs();

    event.badgeId = HexLow32(message.GetString("Id"));
    if (event.badgeId == 0) {
        TraceDevice("CRFReader::SendRawData::Invalid badge id [%s] in badge message\n",
                    message.GetString("Id").c_str());
        return false;
    }
    event.reader = GetRecordId();
    // Only a badge record takes a badge report: a pager or device that holds the same id
    // neither gets its "LastSeen" nor hides the badge from enrolment.
    event.badgeRecord = Ravik2::FindBadgeRecord(Store(), event.badgeId);
    // This runs before the range checks below, so a known badge counts as seen even when its
    // report is then refused, for example for Buttons 4.
    if (event.badgeRecord)
        Store().SetInt(event.badgeRecord, Ravik2::Key::LastSeen, static_cast<int32_t>(now));

    int buttons = message.GetClampedInt("Buttons");
    event.buttons = static_cast<uint32_t>(buttons);
    // The accepted values are 0 to 3. The value is copied into the event first, so a negative
    // number sits there as a large unsigned one, but only in a refused event.
    if (buttons > 3 || buttons < 0) {
        TraceDevice("CRFReader::SendRawData::Invalid buutons status in badge message %d\n", buttons);
        return false;
    }
    int motion = message.GetClampedInt("Motion");
    event.motion = static_cast<uint32_t>(motion);
    if (motion != 0 && motion != 1) {
        TraceDevice("CRFReader::SendRawData::Invalid motion status in badge message %d\n", motion);
        return false;
    }
    int battery = message.GetClampedInt("Battery");
    event.battery = static_cast<uint32_t>(battery);
    if (battery != 0 && battery != 1) {
        TraceDevice("CRFReader::SendRawData::Invalid Battery status in badge message %d\n", battery);
        return false;
    }
    int rssi = AtoiValue(message, "RSSI");
    // Too high refuses the report, while too low is only corrected below: 256 returns false, -12
    // goes on as 0.
    if (rssi > 255) {
        TraceDevice("CRFReader::SendRawData::Invalid RSSI  in badge message %d\n", rssi);
        return false;
    }
    if (rssi < 0) {
        // A signal strength below 0 is no strength: the report is kept with RSSI 0.
        LogDevice("CRFReader::SendRawData::RSSI %d in badge message taken as 0\n", rssi);
        rssi = 0;
    }
    event.rssiReceived = static_cast<uint32_t>(rssi);
    event.rssi = event.rssiReceived;

    int noise = AtoiValue(message, "Noise");
    // Noise never refuses a report, it is pulled to the nearer limit: 300 becomes 255 and -5
    // becomes 0.
    if (noise < 0 || noise > 255) {
        int clamped = noise < 0 ? 0 : 255;
        LogDevice("CRFReader::SendRawData::Noise %d in badge message taken as %d\n", noise, clamped);
        noise = clamped;
    }
    event.noise = static_cast<uint32_t>(noise);
    SetReaderSetting(event.noise);

    // "Group" is read as hexadecimal, so the text "19" matches and "25" does not. "Data" then
    // holds the id of the LF unit, also in hexadecimal, and that unit's record replaces this
    // reader as the event's source. A unit without a record makes the report useless and it is
    // refused.
    if (HexLow32(message.GetString("Group")) == kLFGroup) {
        uint32_t unit = FindNeuron32(Store(), HexLow32(message.GetString("Data")));
        if (!unit) return false;
        event.readerKind = kReaderKindLF;
        event.reader = unit;
    }
    return true;
}

bool CNGReader::ParseAs(uint32_t kind, const CKeyValueMessage& message, BadgeEvent& event) {
    // The qualified call bypasses virtual dispatch. A plain SendRawData would reach the override
    // that called ParseAs and recurse without end.
    if (!CNGReader::SendRawData(message, event)) return false;
    // The parse sets readerKind only for LF, so the caller must pass an event that does not still
    // carry LF from an earlier report, or the kind would not be replaced.
    if (event.readerKind != kReaderKindLF) event.readerKind = kind;
    return true;
}

void CNGReader::LoadParameters() {
    CNGDevice::LoadParameters();
    SetFieldInt(Ravik2::Key::IsReader, 1);
    SetFieldInt(Ravik2::Key::RSSIThreshold, 0);
    // 255 is the top of the noise range accepted in SendRawData, so the default filter sits at its
    // widest.
    SetFieldInt(Ravik2::Key::MaxNoise, 255);
    SetFieldInt(Ravik2::Key::EventsOnly, 0);
    SetFieldInt(Ravik2::Key::BuzzerStyle, 0);
    SetFieldInt(Ravik2::Key::Sensitivity, 0);
}

bool CNGReader::SetParametersRequest(CKeyValueMessage& message) {
    if (!HasDeviceId()) {
        TraceDevice("CIRReader::SetParametersRequest::Fail to send request");
        return false;
    }
    static const std::pair<const char*, const char*> kSent[] = {
        {"RSSIThreshold", Ravik2::Key::RSSIThreshold}, {"NoiseFilter", Ravik2::Key::MaxNoise},
        {"EventsOnly", Ravik2::Key::EventsOnly},       {"BuzzerType", Ravik2::Key::BuzzerStyle},
        {"Sensitivity", Ravik2::Key::Sensitivity},
    };
    // Stops at the first value that cannot be sent. The keys added before it stay in the message,
    // so a message that came back with false must be dropped.
    for (const auto& [sent, stored] : kSent)
        if (!SendStored(message, sent, stored)) return false;
    TraceDevice("Send set parameters command  \n");
    return true;
}

bool CNGReader::CheckSynchronization(const CKeyValueMessage& reply, std::string& error) {
    if (!CNGDevice::CheckSynchronization(reply, error)) return false;
    struct Check {
        const char* replyKey;
        const char* recordKey;
        const char* text;
    };
    // The device and the record name two settings differently: "NoiseFilter" is the record's
    // "MaxNoise" and "BuzzerType" its "BuzzerStyle". Sensitivity is sent but not compared.
    static const Check checks[] = {
        {"RSSIThreshold", "RSSIThreshold", "Fail to synchronize Rssi"},
        {"NoiseFilter", "MaxNoise", "Fail to synchronize Noise"},
        {"EventsOnly", "EventsOnly", "Fail to synchronize Events Only"},
        {"BuzzerType", "BuzzerStyle", "Fail to synchronize Buzzer style"},
    };
    // The first difference ends the check, so error names one setting even when several differ.
    for (const Check& check : checks) {
        if (!ReportedEquals(reply, check.replyKey, GetFieldInt(check.recordKey))) {
            error = check.text;
            return false;
        }
    }
    return true;
}

// ---- the reader kinds on a bus

bool CBusReader::OpenReaderParameters(CKeyValueMessage& message) {
    // The slave layer goes first because the reader layer adds only its own keys and relies on the
    // rest being there.
    return OpenSlaveParameters(message) && CNGReader::SetParametersRequest(message);
}

bool CBusReader::SetParametersRequest(CKeyValueMessage& message) {
    if (!OpenReaderParameters(message)) return false;
    TraceDevice("Send set parameters command\n");
    return true;
}

void CBusReader::LoadBusDefaults(int inputs, int outputs) {
    // Defaults come first so that the kind's own counts are written last and win over any the base
    // set.
    CNGReader::LoadParameters();
    SetFieldInt(Ravik2::Key::Inputs, inputs);
    SetFieldInt(Ravik2::Key::OutputCount, outputs);
}

void CIRReader::LoadParameters() {
    LoadBusDefaults(1, 2);
}

bool CIRReader::SendRawData(const CKeyValueMessage& message, BadgeEvent& event) {
    return ParseAs(kReaderKindIR, message, event);
}

void CSlaveRFReader::LoadParameters() {
    LoadBusDefaults(1, 2);
}

bool CSlaveRFReader::SendRawData(const CKeyValueMessage& message, BadgeEvent& event) {
    return ParseAs(kReaderKindRF, message, event);
}

namespace {

// Proximity and Wiegand readers report no buttons or motion: a "Data" of 255 stands for the
// second button.
bool CardReport(bool parsed, const CKeyValueMessage& message, BadgeEvent& event) {
    // The parse has already run as an argument of this call, so these two lines replace what it
    // stored. The range checks still saw the reported Buttons and Motion. With "Data" 255 buttons
    // is 2, with 17 it is 1.
    event.motion = 1;
    event.buttons = message.GetClampedInt("Data") == 255 ? 2 : 1;
    return parsed;
}

}  // namespace

void CWIReader::LoadParameters() {
    LoadBusDefaults(0, 2);
}

bool CWIReader::SendRawData(const CKeyValueMessage& message, BadgeEvent& event) {
    // No reader kind is set here: apart from an LF relay, the event keeps the kind it came in
    // with.
    return CardReport(CNGReader::SendRawData(message, event), message, event);
}

// ---- CProxReader

CProxReader::CProxReader(CCache& store, uint32_t recordId, const PlatformServices& services, uint32_t wiegand,
                         bool)
    : CNGDevice(store, recordId, services), CBusReader(store, recordId, services), m_wiegand(wiegand) {
    // Fills the copies at once, so a reader that is checked before any LoadFromDatabase compares
    // against its record and not against zeros.
    ReadValues();
}

void CProxReader::ReadValues() {
    m_facilityCode = GetField(Ravik2::Key::FacilityCode);
    m_wiegandLength = GetFieldInt(Ravik2::Key::WigandBitLength);
    m_shabbat = GetFieldInt(Ravik2::Key::Shabbat);
    m_longRead = GetFieldInt(Ravik2::Key::LongRead);
    m_enableLongRead = GetFieldInt(Ravik2::Key::EnableLongRead);
}

void CProxReader::LoadFromDatabase() {
    CNGDevice::LoadFromDatabase();
    // Must follow the base load, otherwise the copies would hold the values from before it.
    ReadValues();
}

void CProxReader::LoadParameters() {
    CNGReader::LoadParameters();
    // The Wiegand keys exist only for a reader built with the flag. The copies are reset along
    // with the fields, because CheckSynchronization looks at the copies.
    if (m_wiegand) {
        SetField(Ravik2::Key::FacilityCode, "0");
        SetFieldInt(Ravik2::Key::WigandBitLength, 0);
        m_facilityCode.assign(1, '0');
        m_wiegandLength = 0;
    }
    SetFieldInt(Ravik2::Key::Shabbat, 0);
    SetFieldInt(Ravik2::Key::LongRead, 3);
    SetFieldInt(Ravik2::Key::EnableLongRead, 0);
    SetFieldInt(Ravik2::Key::OutputCount, 7);
    SetFieldInt(Ravik2::Key::Inputs, 2);
    m_shabbat = 0;
}

bool CProxReader::SetParametersRequest(CKeyValueMessage& message) {
    // Calls the shared opening rather than CBusReader::SetParametersRequest, so the command is not
    // traced as sent before the keys below are in.
    if (!OpenReaderParameters(message)) return false;
    if (m_wiegand && (!SendStored(message, "WiegandType", Ravik2::Key::WigandBitLength) ||
                      !SendStored(message, "FacilityCode", Ravik2::Key::FacilityCode)))
        return false;
    if (!SendStored(message, "ShabbatMode", Ravik2::Key::Shabbat)) return false;
    message.SetString("RequestId", NewRequestId());
    return SendStored(message, "LongRead", Ravik2::Key::LongRead);
}

bool CProxReader::CheckSynchronization(const CKeyValueMessage& reply, std::string& error) {
    if (!CNGDevice::CheckSynchronization(reply, error)) return false;
    char text[256];
    if (m_wiegand) {
        int length = 0;
        if (!ReportedEquals(reply, "WiegandType", m_wiegandLength, &length)) {
            std::snprintf(text, sizeof text, "Fail to synchronize Wiegand length expected %d result %d",
                          m_wiegandLength, length);
            error = text;
            return false;
        }
        std::string facility = reply.GetString("FacilityCode");
        // The code is compared as text without regard to case: "0a1F" equals "0A1f", but "0F" and
        // "F" differ although they are the same number.
        if (strcasecmp(facility.c_str(), m_facilityCode.c_str()) != 0) {
            // The facility code comes from the reply and can be long; snprintf cuts the text at
            // 255 characters.
            std::snprintf(text, sizeof text, "Fail to synchronize facility code expected %s result %s",
                          m_facilityCode.c_str(), facility.c_str());
            error = text;
            return false;
        }
    }
    int shabbat = 0;
    if (!ReportedEquals(reply, "ShabbatMode", m_shabbat, &shabbat)) {
        std::snprintf(text, sizeof text, "Fail to synchronize Mode shabat code expected %d result %d",
                      m_shabbat, shabbat);
        error = text;
        return false;
    }
    int longRead = 0;
    if (!ReportedEquals(reply, "LongRead", m_enableLongRead ? m_longRead : 0, &longRead)) {
        std::snprintf(text, sizeof text, "Fail to synchronize Long Read Duration expected %d result %d",
                      m_longRead, longRead);
        error = text;
        return false;
    }
    return true;
}

bool CProxReader::SendRawData(const CKeyValueMessage& message, BadgeEvent& event) {
    return CardReport(CNGReader::SendRawData(message, event), message, event);
}

}  // namespace RavikNG
