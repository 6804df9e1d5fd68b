#pragma once
// The millisecond tick clock, and the asctime text of a local time.
#include <cstdint>
#include <ctime>
#include <string>

namespace Ravik2 {

// Milliseconds since an unspecified start, wrapping after 2^32.
uint32_t GetTickCount();
// The time of a tick count: now - (current tick - tick) / 1000.
std::time_t TickToTime(uint32_t tick);
// a - b modulo 2^32.
uint32_t TickDiff(uint32_t a, uint32_t b);
// The asctime form of the local time t without its newline: "Wed Dec 09 07:58:32 2026"; 0 is
// the first second of 1970 in UTC.
std::string AsctimeText(std::time_t t);

}  // namespace Ravik2
