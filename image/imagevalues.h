#pragma once
// The stored values the image tables hold, each read through one check of what its field can
// hold. A value outside it refuses the build with a text that names the record, the field and
// the value as stored: nothing is cut to fit, read as 0 or left out without a word.
#include <cstdint>
#include <string>
#include <string_view>

class CCache;

namespace Ravik2::ImageBuild {

// A whole-number field that an image table holds: the store key it comes from, the words a
// refusal names it by, and the largest value its bytes hold. The stored text is plain decimal
// digits; an empty or missing field is 0.
struct NumberField {
    const char* key;
    const char* what;
    uint32_t max;
};

inline constexpr NumberField kRuleEvent{"Event", "event code", 0xFF};  // which codes, EventCodeRefusal says
inline constexpr NumberField kRuleHoldTime{"TimeRequired", "hold time", 0xFFFF};
inline constexpr NumberField kRuleEventData{"EventData", "event data", 0xFF};
inline constexpr NumberField kActionPort{"Port", "port", 0xFF};
inline constexpr NumberField kActionAction{"Action", "action", 0xFF};

// The field's value, or the refusal of its text ("" when it is read); `kind` names the record
// ("rule", "action").
std::string ReadNumber(CCache& cache, uint32_t record, const char* kind, const NumberField& field,
                       uint32_t& value);

// The refusal of a build over one stored value: the record's kind and name, the field, the value
// as stored and what the field takes.
std::string ValueRefusal(CCache& cache, uint32_t record, const char* kind, const char* what,
                         std::string_view value, const std::string& takes);

// Why a text cannot be an LF unit's id in an image (one byte, read as hexadecimal, and none of
// the ids a master keeps for itself); "" when it can.
std::string LfIdFault(std::string_view text);
// The refusal of an LF rule whose LF device (`device`, its LF id text `text`) fails LfIdFault;
// "" when its id can be written.
std::string LfRuleRefusal(CCache& cache, uint32_t rule, uint32_t device, const std::string& text);
// The refusal of a device entry's stored LF id ("LFId" of an LF master or slave) that fails
// LfIdFault; an empty one is no LF id (0). "" when it can be written.
std::string LfEntryRefusal(CCache& cache, uint32_t device, const std::string& text);

// The refusal of a device entry's values: the LF id of an LF master or slave
// (LfEntryRefusal); "" when they can be written.
std::string DeviceEntryRefusal(CCache& cache, uint32_t device);

// The device id a master reads as any device: a source of all ones.
inline constexpr uint32_t kAnyDeviceId = 0xFFFFFFFFu;

// Whether a stored badge or device id ("Neuron") is hexadecimal digits alone, at most 12: a
// sign, a blank or "0x" would read as another id, or as none.
bool IsPlainHexId(std::string_view text);

// The refusal of a rule's "Objects" that name a record other than a badge or a badge group (a
// group's members included): such an id would be written into the badge table. "" when all are.
std::string ObjectsRefusal(CCache& cache, uint32_t rule);

// The refusal of a holiday whose "Date" is no date range of any year, or whose "Calendar" has
// bits past the four holiday types; "" when it can be written (a date that only this year
// lacks, 29 February, is the builders' to handle).
std::string HolidayRefusal(CCache& cache, uint32_t holiday);

}  // namespace Ravik2::ImageBuild
