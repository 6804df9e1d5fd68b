#pragma once
// The stored values the image tables hold, each read through its field's declaration
// (core/fielddecl.h). A value outside it refuses the build with a text that names the record,
// the field and the value as stored: nothing is cut to fit, read as 0 or left out without a word.
#include <cstdint>
#include <string>
#include <string_view>

class CCache;

namespace Ravik2::ImageBuild {

// The fields of each record kind that the image tables hold, by store key: every one is read
// through its declaration (the test of the image fields walks these lists).
inline constexpr const char* kRuleImageFields[] = {"Event", "TimeRequired", "EventData", "DisplayMsg"};
inline constexpr const char* kActionImageFields[] = {"Port", "Action"};
// An action's "Duration" is read by the one reading of seconds (core/duration.h), which also
// takes the exponent form the store holds after an image import ("1e+06").

// The stored value of a field that an image table holds, read through its declaration; the
// refusal of the build ("" when it is read). An empty field reads as its declaration says.
std::string ReadImageField(CCache& cache, uint32_t record, const char* key, uint64_t& value);
// The same for a field the image holds as 32 bits at most.
std::string ReadImageField(CCache& cache, uint32_t record, const char* key, uint32_t& value);

// The fields of a time frame that its time-zone slot holds.
inline constexpr const char* kTimeFrameImageFields[] = {"TimeStart", "TimeEnd", "Days", "Holidays"};
// The declaration's reason for the first of them it refuses (the frame gets no slot, and a rule
// or action that names it is refused); "" when all are read.
std::string TimeFrameFieldsFault(CCache& cache, uint32_t zone);

// The refusal of an LF rule whose LF device (`device`: an LF master by its "LFId", an LF unit by
// its "Neuron") has an id its declaration refuses (one byte, none of the reserved ids), or is
// no LF device at all; "" when its id can be the rule's event data.
std::string LfRuleRefusal(CCache& cache, uint32_t rule, uint32_t device);
// The refusal of a device entry's values that their declarations refuse: the device id
// ("Neuron"; one of 0 or none is the builders' to leave out), an LF master's or slave's "LFId"
// (0, a unit not heard from yet, is written as 0) and an LF master's "Wiegand". "" when they can
// be written.
std::string DeviceEntryRefusal(CCache& cache, uint32_t device);

// The device id a master reads as any device: a source of all ones.
inline constexpr uint32_t kAnyDeviceId = 0xFFFFFFFFu;

// The refusal of a badge whose stored id ("Neuron") its declaration refuses (a sign, a blank
// or "0x" would read as another id, or as none); a badge without id (empty or all zeros) is
// not on a master and is not refused. "" when it is not refused.
std::string BadgeIdRefusal(CCache& cache, uint32_t badge);

// The refusal of a rule's "Objects" that name a record other than a badge or a badge group (a
// group's members included): such an id would be written into the badge table. "" when all are.
std::string ObjectsRefusal(CCache& cache, uint32_t rule);

// The refusal of a holiday whose "Date" or "Calendar" their declarations refuse: no date range
// of any year, or bits past the four holiday types. "" when it can be written (a date that only
// this year lacks, 29 February, is the builders' to handle).
std::string HolidayRefusal(CCache& cache, uint32_t holiday);

}  // namespace Ravik2::ImageBuild
