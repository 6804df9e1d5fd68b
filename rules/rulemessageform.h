#pragma once
// The rule text message dialog without Qt: the checks of its two fields and what OK writes to
// the rule's record.
#include <cstdint>
#include <string>

class CCache;

namespace Rules {

// The display message holds at most this many Windows-1252 characters (bytes in the image).
inline constexpr size_t kMaxRuleMessage = 20;
// The time field holds half-second units up to this value (the image keeps 16 bits).
inline constexpr uint32_t kMaxTimeRequired = 65535;

// 0 when the message (Windows-1252) may be stored, else the id of the refusal text.
int CheckRuleMessage(const std::string& message);
// 0 with the value when the text is a whole number from 0 to kMaxTimeRequired, else the id of
// the refusal text (value unchanged).
int ParseTimeRequired(const std::string& text, uint32_t& value);

// What OK writes: "DisplayMsg", and "TimeRequired" (0 unless the time field was shown).
bool WriteRuleMessage(CCache& store, uint32_t record, const std::string& message, bool timeShown,
                      uint32_t timeRequired);

}  // namespace Rules
