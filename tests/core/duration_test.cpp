/*
 * Two tables drive the conversion of seconds, given as text, to whole milliseconds: accepted texts
 * with their exact results, and refused ones that must leave the output alone. Parts of a
 * millisecond are cut, not rounded, so 0.0019 gives 1.
 */
#include "core/duration.h"

#include <gtest/gtest.h>

namespace {

TEST(SecondsTextToMilliseconds, ExactDecimalValues) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"5", 5000},
        {"2.5", 2500},
        {"0.0004", 0},
        {"0.001", 1},
        {"1.005", 1005},  // 1.005 * 1000 in floating point is 1004.999...
        {"0.0019", 1},
        {"", 0},
        {"  7  ", 7000},
        {"+3", 3000},
        {".5", 500},
        {"5.", 5000},
        {"1e+06", 1000000000},  // the store's double format for large values
        {"4.29496e+06", 4294960000u},
        {"4294967.295", 4294967295u},
        {"12e-3", 12},
        {"0e999999999999", 0},
        {"0000000000000000000000012", 12000},
        {"1e-99999999999", 0},
    };
    for (const auto& [text, want] : cases) {
        // No row expects 77, so a result of 0 must really have been written.
        uint32_t ms = 77;
        EXPECT_TRUE(Ravik2::SecondsTextToMilliseconds(text, ms)) << text;
        EXPECT_EQ(ms, want) << text;
    }
}

TEST(SecondsTextToMilliseconds, RefusesTextNegativesAndOverflow) {
    // The largest result is 4294967295 ms: 4294967.296 is one above it, and 4.29497e+06 would give
    // 4294970000.
    for (const char* text :
         {"4294967.296", "4294968", "4.29497e+06", "1e7", "99999999999999999999", "1e99999999999", "-1",
          "-0.5", "abc", "5s", "2,5", ".", "e3", "1e", "1e+", "1.2.3", "0x10", "nan", "inf"}) {
        uint32_t ms = 77;
        EXPECT_FALSE(Ravik2::SecondsTextToMilliseconds(text, ms)) << text;
        EXPECT_EQ(ms, 77u) << text;
    }
}

}  // namespace
