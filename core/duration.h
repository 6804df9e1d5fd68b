#pragma once
// Durations stored as decimal seconds ("5", "2.5", "0.0004", "1e+06") turned into whole
// milliseconds for the device images.
#include <cstdint>
#include <string_view>

namespace Ravik2 {

// Parses a non-negative decimal number of seconds (digits with an optional fraction and an
// optional exponent, blanks around it allowed) exactly and gives its value in milliseconds,
// the fraction of a millisecond dropped. The empty text is 0. Returns false, leaving ms
// unchanged, for any other text, a negative value, or a value above 0xFFFFFFFF ms.
bool SecondsTextToMilliseconds(std::string_view text, uint32_t& ms);

}  // namespace Ravik2
