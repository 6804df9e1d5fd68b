/*
 * Pins the bit and byte layout of the image's small packed fields: times, holiday types, time
 * zones, fixed-width text and device type codes. Packed literals stand beside the read-back
 * checks, so a packer and its reader that drift together still fail. Each test stands alone and
 * shares no state with the others.
 */
#include "image/layout.h"

#include <gtest/gtest.h>

#include "image/espalayout.h"

namespace {

using namespace Ravik2;

TEST(PackedTime, PacksAndUnpacksEveryField) {
    // The year less 2000 sits in bits 0-5, the month less 1 in 6-9, the day in 10-14, the hour in
    // 15-19, the minute in 20-25 and the second in 26-31.
    EXPECT_EQ(PackTime({2025, 12, 31, 23, 59, 58}), 0xEBBBFED9u);
    EXPECT_EQ(PackTime({2000, 1, 1, 0, 0, 0}), 1u << 10);
    // Fields wrap at their widths: 2064 is year 0 again.
    EXPECT_EQ(PackTime({2064, 1, 1, 0, 0, 0}), PackTime({2000, 1, 1, 0, 0, 0}));
    PackedTimeFields t = UnpackTime(0xEBBBFED9u);
    EXPECT_EQ(t.year, 2025);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
}

TEST(HolidayBitmap, HalvesOfTheDayByteAndRangeChecks) {
    HolidayBitmap bitmap{};
    AddHolidayTypes(bitmap, 3, 3, 1u << 2);  // odd day: high half
    AddHolidayTypes(bitmap, 3, 4, 1u << 0);  // even day: low half of the same byte
    // Days 3 and 4 share byte (day - 1) / 2 = 1, so it holds 4 << 4 | 1 = 0x41.
    EXPECT_EQ(bitmap[2][1], 0x41);
    AddHolidayTypes(bitmap, 12, 31, 0xFF);  // only four type bits exist
    EXPECT_EQ(bitmap[11][15], 0xF0);
    EXPECT_EQ(GetHolidayTypes(bitmap, 3, 3), 4);
    EXPECT_EQ(GetHolidayTypes(bitmap, 3, 4), 1);
    EXPECT_EQ(GetHolidayTypes(bitmap, 12, 31), 15);
    for (auto [m, d] : {std::pair{0, 1}, {13, 1}, {1, 0}, {1, 32}, {-1, -1}}) {
        AddHolidayTypes(bitmap, m, d, 1);
        EXPECT_EQ(GetHolidayTypes(bitmap, m, d), 0);
    }
}

TEST(TimeZoneRecord, BitLayout) {
    TimeZoneRecord r = PackTimeZone(8 * 3600, 17 * 3600 + 1800, 0x3E, 0x5);
    EXPECT_EQ(r.startAndDays, (8u * 3600) << 8 | 0x3E);
    // The end takes the low 24 bits; holiday types start at bit 24.
    EXPECT_EQ(r.endAndHolidays, (17u * 3600 + 1800) | 0x05000000u);
    EXPECT_EQ(TimeZoneStart(r), 8u * 3600);
    EXPECT_EQ(TimeZoneEnd(r), 17u * 3600 + 1800);
    EXPECT_EQ(TimeZoneDays(r), 0x3E);
    EXPECT_EQ(TimeZoneHolidayTypes(r), 5);
}

TEST(FixedWidthText, PaddedCutAndUnterminatedAtFullWidth) {
    char field[5];
    CopyFixed(field, sizeof field, "ab");
    // The explicit length keeps the zero bytes, where a plain literal would stop.
    EXPECT_EQ(std::string(field, 5), std::string("ab\0\0\0", 5));
    CopyFixed(field, sizeof field, "abcdefg");
    EXPECT_EQ(std::string(field, 5), "abcde");
    EXPECT_EQ(ReadFixed(field, sizeof field), "abcde");
}

TEST(DeviceTypeCode, TableIgnoresCase) {
    struct Case {
        const char* name;
        bool wiegand;
        uint16_t code;
    };
    // Names must match in full: "Ravik LF Mast" gives 0, while an empty name gives 0xFFFF.
    const Case cases[] = {
        {"Ravik RF RDR", false, 0},    {"ravik ir rdr", false, 1},
        {"Ravik RF Slave", false, 2},  {"Ravik I/O Unit", false, 3},
        {"Ravik RDU", false, 4},       {"Ravik LF Slave", false, 5},
        {"Ravik Proximity", false, 6}, {"Ravik Proximity Wiegand", false, 8},
        {"Ravik LF Master", true, 9},  {"Ravik LF Master", false, 10},
        {"Ravik LF", true, 11},        {"Ravik ESPA", false, 13},
        {"", false, 0xFFFF},           {"Ravik IR Eth", false, 0},
        {"Ravik LF Mast", false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceTypeCode(c.name, c.wiegand), c.code) << c.name;
}

}  // namespace
