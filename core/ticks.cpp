#include "core/ticks.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace Ravik2 {

uint32_t GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

std::time_t TickToTime(uint32_t tick) {
    return std::time(nullptr) - static_cast<std::time_t>(TickDiff(GetTickCount(), tick) / 1000);
}

uint32_t TickDiff(uint32_t a, uint32_t b) {
    return a - b;
}

namespace {
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string AsctimeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s %02d %02d:%02d:%02d %d", kDayNames[tm.tm_wday % 7],
                  kMonthNames[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return buffer;
}

}  // namespace Ravik2
