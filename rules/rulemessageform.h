#pragma once
// The rule text message dialog without Qt: the checks of its two fields and what OK writes to
// the rule's record.
#include <cstdint>
#include <string>

#include "core/form.h"

class CCache;

namespace Rules {

// The display message holds at most this many Windows-1252 characters (bytes in the image).
inline constexpr size_t kMaxRuleMessage = 20;
// The time field holds half-second units up to this value (the image keeps 16 bits).
inline constexpr uint32_t kMaxTimeRequired = 65535;

// The dialog's fields, as a refusal's column.
inline constexpr int kMessageColumn = 0;
inline constexpr int kTimeColumn = 1;

// No refusal when the message (Windows-1252) may be stored; a refusal shows a plain box.
Forms::Refusal CheckRuleMessage(const std::string& message);
// No refusal, with the value, when the text is a whole number from 0 to kMaxTimeRequired; else
// the refusal (value unchanged).
Forms::Refusal ParseTimeRequired(const std::string& text, uint32_t& value);

// What OK writes: "DisplayMsg", and "TimeRequired" (0 unless the time field was shown).
bool WriteRuleMessage(CCache& store, uint32_t record, const std::string& message, bool timeShown,
                      uint32_t timeRequired);

}  // namespace Rules
