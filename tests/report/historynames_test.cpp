// The names in the history report's rows, compared row by row with the events given: the
// "Any Device" of input events, and a history written from an image that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakeshell.h"
#include "images.h"
#include "report/historyreport.h"
#include "rows.h"
#include "tempdir.h"

namespace {

struct Event {
    uint32_t code, value, device, source;
};

// A whole history file with the events in bank A.
std::vector<uint8_t> History(const std::vector<Event>& events) {
    std::vector<uint8_t> bytes(Zorede::kHistorySize, 0);
    std::memcpy(bytes.data(), &Ravik2::kImageMagic, 4);
    size_t offset = Zorede::kHistoryBankA;
    for (const Event& e : events) {
        const Zorede::HistoryRecord record{e.code << 1 | e.value << 8, e.device, e.source, 0};
        std::memcpy(bytes.data() + offset, &record, sizeof record);
        offset += sizeof record;
    }
    return bytes;
}

// The device 0x10 "Door" with its input 3 "Exit", and the badge 0x21 "Nurse".
std::unique_ptr<Ravik2::LPImage> NamedImage() {
    auto image = NewImage();
    image->devices[0] = {0x10, 0, {}, 0, 0};
    std::memcpy(image->devices[0].name, "Door", 4);
    image->devices[1] = {0x10, 2 << 1 | 1, {}, 0, 0};
    std::memcpy(image->devices[1].name, "Exit", 4);
    image->deviceCount = 2;
    image->badges[0].badgeId = 0x21;
    std::memcpy(image->badgeNames[0], "Nurse", 5);
    image->badgeCount = 1;
    return image;
}

const std::vector<Event> kEvents = {
    {5, 0, 0x10, 0x21},  // the badge 0x21 at the door: its id is 33, yet it is no "any" source
    {7, 1, 0x10, 32},    // any input
    {7, 0, 0x10, 2},     // input 3 of the door
    {1, 1, 0x10, 0},     // a button with no source: source 1
};

struct Written {
    std::vector<ReportRow> rows;
    FakeShell shell;
    std::string path;
};

void Write(std::span<const uint8_t> image, Written& out) {
    TempDir dir;
    Zorede::CHistoryReport report(out.shell);
    std::string error;
    ASSERT_TRUE(report.Image().LoadImage(image, error));
    report.SetReportFolder(dir.path);
    ASSERT_TRUE(report.WriteReport(History(kEvents)));
    out.rows = ReportRows(ReadAll(dir.File("History.xml")), "HistoryTable");
    out.path = dir.File("History.xml");
}

ReportRow Row(const char* index, const char* source, const char* id, const char* device, const char* event,
              const char* data) {
    ReportRow row{{"Index", index},
                  {"DeviceName", device},
                  {"Event", event},
                  {"Data", data},
                  {"Time", "00:00:00  00/01/2000"}};
    if (source) row["SourceName"] = source;
    if (id) row["SourceID"] = id;
    return row;
}

TEST(HistoryNames, AnyDeviceBelongsToInputEventsOnly) {
    auto image = NamedImage();
    Written written;
    Write(Bytes(*image), written);
    const std::vector<ReportRow> expected = {
        Row("1", "Nurse", "21", "Door", "Prox", "Access granted"),
        Row("2", "Unknown Input", nullptr, "Any Device", "Event Input", "Input closed"),
        Row("3", "Exit", "3", "Door", "Event Input", "Input open"),
        Row("4", "Door", "1", "Door", "Button1", "Button down"),
    };
    EXPECT_EQ(written.rows, expected);
    EXPECT_TRUE(written.shell.messages.empty());
}

// An erased master (an image of zeros) or an image without its magic still has its history:
// every event is listed, no name is taken from the image, and the operator is told why.
TEST(HistoryNames, HistoryOfAnImageThatCannotBeReadIsWrittenWithoutNames) {
    auto noMagic = NamedImage();
    noMagic->header.magic = 0;
    const std::vector<uint8_t> zeros(Zorede::kImageBufferSize, 0);
    const std::span<const uint8_t> images[] = {zeros, Bytes(*noMagic)};
    const std::vector<ReportRow> expected = {
        Row("1", "Unknown", "21", "Unknown", "Prox", "Access granted"),
        Row("2", "Unknown Input", nullptr, "Any Device", "Event Input", "Input closed"),
        Row("3", nullptr, nullptr, "Unknown", "Event Input", "Input open"),
        Row("4", "Unknown", "1", "Unknown", "Button1", "Button down"),
    };
    for (const auto image : images) {
        Written written;
        Write(image, written);
        EXPECT_EQ(written.rows, expected);
        EXPECT_EQ(
            written.shell.messages,
            std::vector<std::string>{"The device's image could not be read (Empty or invalid image): the "
                                     "history report lists its events without the names of their devices, "
                                     "inputs and badges."});
        EXPECT_EQ(written.shell.opened, std::vector<std::string>{written.path});
    }
}

}  // namespace
