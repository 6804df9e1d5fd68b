/*
 * Checks the image report from its text formatters up to the written Zorede.xml, with two checks
 * of the history report's time and event texts. Images are built in memory, loaded as raw bytes
 * and then queried or written into a temporary folder, while a recording shell shows which
 * messages and files the user would have seen. Table rows count only up to the image's stored
 * counts, so each test sets those along with the rows it fills.
 */
#include "report/imagereport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakeshell.h"
#include "images.h"
#include "report/historyreport.h"
#include "tempdir.h"

namespace {

using Zorede::CHistoryReport;
using Zorede::CImageReport;

// Fills row i but leaves deviceCount alone, so the caller must raise the count for the row to be
// found. Bit 0 of flags marks an input and the bits above it hold its zero-based number: 3 << 1 |
// 1 is input 3, while flags 0 is the device itself.
void SetDevice(Ravik2::LPImage& image, int i, uint32_t id, uint8_t flags, const char* name,
               uint16_t lfId = 0) {
    image.devices[i].deviceId = id;
    image.devices[i].flags = flags;
    Ravik2::CopyFixed(image.devices[i].name, Ravik2::kDeviceNameLength, name);
    image.devices[i].lfId = lfId;
}

TEST(ImageReportFormat, ListsAndNames) {
    // Bit 0 is listed as 1. The low sixteen bits together collapse to "All", but clearing just bit
    // 0 brings back the full list from 2 to 16.
    EXPECT_EQ(CImageReport::FormatBitList(0xFFFF), "All");
    EXPECT_EQ(CImageReport::FormatBitList(0xFFFE), "2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_EQ(CImageReport::FormatBitList(0), "");
    EXPECT_EQ(CImageReport::FormatBitList(0x80000001u), "1,32");
    EXPECT_EQ(CImageReport::FormatDays(0xFF), "Sun,Mon,Tue,Wed,Thu,Fri,Sat");
    // 0xF2 has bits 1 and 4 to 7 set; only bit 1 gives a name, and the high four bits add nothing.
    EXPECT_EQ(CImageReport::FormatHolidays(0xF2), "Holiday2");
    EXPECT_EQ(CImageReport::FormatSeconds(86399), "23:59:59");
    // Hours are not wrapped into days: 16777215 seconds are 4660 hours (16776000) and 1215
    // seconds, which is 20:15.
    EXPECT_EQ(CImageReport::FormatSeconds(0xFFFFFF), "4660:20:15");
    // Ports 0 to 149 are outputs numbered from 1. Values without a name, such as 150 and 251, fall
    // back to the plain number.
    const std::pair<uint8_t, const char*> ports[] = {{0, "Output1"},   {149, "Output150"}, {150, "150"},
                                                     {200, "Rule"},    {251, "251"},       {252, "Feedback"},
                                                     {253, "History"}, {255, "Wiegand"}};
    for (const auto& [port, name] : ports) EXPECT_EQ(CImageReport::GetPortName(port), name);
    // Codes without a text must give an empty string and not a null pointer; EXPECT_STREQ tells
    // the two apart.
    EXPECT_STREQ(CImageReport::GetActionName(1), "");
    EXPECT_STREQ(CImageReport::GetDeviceTypeName(7), "");
    EXPECT_STREQ(Zorede::GetReportEventName(14), "");
    EXPECT_STREQ(Zorede::GetReportEventDataName(8, 0), "");
    EXPECT_STREQ(Zorede::GetReportEventDataName(3, 2), "Button 2");
}

TEST(ImageReportFormat, ExpiryInTheLongDateForm) {
    using Ravik2::PackTime;
    // The packed fields can hold values that no calendar or clock has, so each is range-checked
    // and one bad field empties the whole text. The valid dates also pin the computed weekday.
    const std::pair<uint32_t, const char*> cases[] = {
        {PackTime({2025, 12, 31, 23, 59, 58}), "Wednesday, December 31, 2025, 23:59:58"},
        {PackTime({2011, 2, 28, 7, 5, 9}), "Monday, February 28, 2011, 07:05:09"},
        {PackTime({2024, 7, 1, 12, 0, 0}), "Monday, July 1, 2024, 12:00:00"},
        {PackTime({2025, 1, 0, 10, 0, 0}), ""},   // day 0: no expiry
        {PackTime({2023, 2, 29, 10, 0, 0}), ""},  // no such day
        {PackTime({2024, 13, 1, 10, 0, 0}), ""},  // month field 12
        {PackTime({2024, 1, 1, 24, 0, 0}), ""},   // hour 24
        {PackTime({2024, 1, 1, 10, 60, 0}), ""},  // minute 60
        {PackTime({2024, 1, 1, 10, 0, 60}), ""},  // second 60
    };
    for (const auto& [packed, text] : cases)
        EXPECT_EQ(CImageReport::FormatExpiry(packed), text) << std::hex << packed;
}

TEST(HistoryReportFormat, PackedTime) {
    EXPECT_EQ(CHistoryReport::FormatTime(Ravik2::PackTime({2011, 2, 28, 7, 5, 9})), "07:05:09  28/02/2011");
    EXPECT_EQ(CHistoryReport::FormatTime(0), "00:00:00  00/01/2000");
    // Unlike the expiry, history times are printed unchecked. With all bits set, the month field
    // 15 shows as 16 and the year field 63 as 2063; the month is stored from zero, which is also
    // why 0 prints month 01.
    EXPECT_EQ(CHistoryReport::FormatTime(0xFFFFFFFFu), "31:63:63  31/16/2063");
}

TEST(ImageReport, LookUpsTakeTheFirstMatchAndNeverFail) {
    FakeShell shell;
    CImageReport report(shell);
    EXPECT_EQ(report.GetDeviceName(0), "Unknown");  // nothing loaded
    auto image = NewImage();
    SetDevice(*image, 0, 0x10, 0, "First", 0x2A);
    SetDevice(*image, 1, 0x10, 0, "Second", 0x2A);
    SetDevice(*image, 2, 0x10, 3 << 1 | 1, "In4");
    SetDevice(*image, 3, 0x10, 3 << 1 | 1, "In4 again");
    SetDevice(*image, 4, 0x10, 32 << 1 | 1, "Any");
    // Row 5 lies just past the count of 5, so its id 0x99 must stay unknown although the row is
    // filled.
    SetDevice(*image, 5, 0x99, 0, "Beyond the count");
    image->deviceCount = 5;
    image->badgeCount = 2;
    image->badges[0].badgeId = 0x77;
    image->badges[1].badgeId = 0x77;
    // Copied without a terminator; all thirteen characters must come back.
    std::memcpy(image->badgeNames[0], "ThirteenChars", 13);
    std::memcpy(image->badgeNames[1], "Other", 5);
    std::string error;
    ASSERT_TRUE(report.LoadImage(Bytes(*image), error));
    EXPECT_EQ(report.GetDeviceName(0x10), "First");
    // With true the id is matched against lfId instead of deviceId; both rows share 0x2A and the
    // first wins.
    EXPECT_EQ(report.GetDeviceName(0x2A, true), "First");
    EXPECT_EQ(report.GetDeviceName(0x99), "Unknown");
    EXPECT_EQ(report.GetInputName(0x10, 3), "In4");
    // Input 32 gives the fixed text even though a row for it is named "Any". Input 4, which has no
    // row, gives an empty name instead.
    EXPECT_EQ(report.GetInputName(0x10, 32), "Unknown Input");
    EXPECT_EQ(report.GetInputName(0x10, 4), "");
    // The event code, stored above bit 0, decides what the source means. Code 5 looks up badge
    // 0x77, and with source 0 falls back to the device's name; code 7 takes source 3 as an input
    // of device 0x10.
    EXPECT_EQ(report.GetSourceName(Zorede::HistoryRecord{5 << 1, 0x10, 0x77, 0}), "ThirteenChars");
    EXPECT_EQ(report.GetSourceName(Zorede::HistoryRecord{5 << 1, 0x10, 0, 0}), "First");
    EXPECT_EQ(report.GetSourceName(Zorede::HistoryRecord{7 << 1, 0x10, 3, 0}), "In4");

    // A new image replaces the old one with its look-ups.
    auto other = NewImage();
    ASSERT_TRUE(report.LoadImage(Bytes(*other), error));
    EXPECT_EQ(report.GetDeviceName(0x10), "Unknown");
}

TEST(ImageReport, CountsAreClampedToTheirTables) {
    FakeShell shell;
    CImageReport report(shell);
    struct Case {
        uint32_t stored;
        int badges, triggers, devices;
    };
    // Stored counts with the top bit set are negative as signed numbers and become 0. Others are
    // capped by each table's own size: 33 fits badges and devices but leaves 32 triggers, and 65
    // leaves 64 devices.
    const Case cases[] = {
        {0xFFFFFFFFu, 0, 0, 0}, {0x7FFFFFFF, 5000, 32, 64}, {0x80000000u, 0, 0, 0},
        {33, 33, 32, 33},       {65, 65, 32, 64},
    };
    for (const Case& c : cases) {
        auto image = NewImage();
        image->badgeCount = image->triggerCount = image->deviceCount = c.stored;
        std::string error;
        ASSERT_TRUE(report.LoadImage(Bytes(*image), error));
        EXPECT_EQ(report.BadgeCount(), c.badges) << c.stored;
        EXPECT_EQ(report.TriggerCount(), c.triggers) << c.stored;
        EXPECT_EQ(report.DeviceCount(), c.devices) << c.stored;
    }
}

TEST(ImageReport, SingleCharacterGroupListKeepsItsComma) {
    TempDir dir;
    FakeShell shell;
    CImageReport report(shell);
    auto image = NewImage();
    SetDevice(*image, 0, 0x10, 0, "A");
    image->deviceCount = 1;
    image->groupMembers[0] = {0x10, 0b1};
    image->groupMembers[1] = {0x20, 0b10};
    // The low bit of 0x80000001 meets only the first member's mask 0b1, so device 0x10 is listed
    // and 0x20 is not. The trigger's list keeps a trailing comma after the one-letter name, while
    // the action's list below has none.
    image->triggers[0] = {1, 0, 0, 0, 0x80000001u};
    image->triggerCount = 1;
    image->actions[0] = {0x80000001u, 0, 255, 0, 1};
    std::string error;
    ASSERT_TRUE(report.LoadImage(Bytes(*image), error));
    report.SetReportFolder(dir.path);
    ASSERT_TRUE(report.WriteReport(error));
    const std::string xml = ReadAll(dir.File("Zorede.xml"));
    EXPECT_NE(xml.find("<TriggerTable Index='1' CoreEvents='Button1' EventData='Button up' Devices='A,' "),
              std::string::npos);
    EXPECT_NE(xml.find("<ActivationTable Index='1' Devices='A' Duration='1'"), std::string::npos);
    EXPECT_EQ(shell.opened, std::vector<std::string>{dir.File("Zorede.xml")});
}

TEST(ImageReport, FailuresKeepTheEarlierReport) {
    TempDir dir;
    WriteAll(dir.File("Zorede.xml"), "earlier");
    FakeShell shell;
    CImageReport report(shell);
    report.SetReportFolder(dir.path);
    std::string error;
    EXPECT_FALSE(report.WriteReport(error));  // nothing loaded
    EXPECT_EQ(error, "Empty or invalid image");
    const std::vector<uint8_t> zeros(Zorede::kImageBufferSize, 0);
    // Loading accepts an image of zeros; it is WriteReport that refuses it.
    ASSERT_TRUE(report.LoadImage(zeros, error));
    // Cleared so that the text left by the previous failure cannot satisfy the next check.
    error.clear();
    EXPECT_FALSE(report.WriteReport(error));
    EXPECT_EQ(error, "Empty or invalid image");
    EXPECT_EQ(ReadAll(dir.File("Zorede.xml")), "earlier");
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_TRUE(shell.opened.empty());

    auto image = NewImage();
    ASSERT_TRUE(report.LoadImage(Bytes(*image), error));
    // The image is valid now, so the missing folder alone makes the write fail. That failure goes
    // to the shell and leaves error empty, whereas a bad image fills error and shows no message.
    report.SetReportFolder(dir.File("missing"));
    error.clear();
    EXPECT_FALSE(report.WriteReport(error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(shell.messages,
              std::vector<std::string>{"Error creating file\n" + dir.File("missing") +
                                       "/Zorede.xml could not be written: No such file or directory"});
}

}  // namespace
