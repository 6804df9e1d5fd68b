// Both reports from a full image (5,000 badges, 64 devices, 32 rules) and a full history
// (8,160 events), against the floor: the time xmllint takes to parse the written reports.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/layout.h"
#include "report/historyreport.h"
#include "report/imagereport.h"

namespace {

// Builds a device image and an event history in memory with repeating patterns, then times loading
// the image and writing a report from it into a temporary folder. The history report holds an
// image report of its own, which is loaded before the events are written. The shell given to the
// reports drops messages and claims that documents were opened, so nothing is shown during a run.
// The xmllint loops write their report once and time only the parsing.
struct NullShell : Zorede::IReportShell {
    void ShowMessage(const std::string&) override {}
    bool OpenDocument(const std::string&) override { return true; }
};

// A temporary directory that lives as long as the object. The benchmarks declare it before their
// reports, so it is removed after those are destroyed.
struct Folder {
    Folder() {
        std::string pattern = "/tmp/bench_report_XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer.
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::vector<uint8_t> FullImage() {
    auto image = std::make_unique<Ravik2::LPImage>();
    image->header.magic = Ravik2::kImageMagic;
    for (int i = 0; i < Ravik2::kTimeZoneSlots; ++i)
        image->header.timeZones[i] = Ravik2::PackTimeZone(i * 600, 80000, 0x3E, 1);
    // Even slots name a device id and odd slots one fixed value with the top bit set: slot 4 gets
    // 0x1004, slot 5 gets 0x80000003.
    for (int i = 0; i < Ravik2::kActionSlots; ++i)
        image->actions[i] = {i % 2 ? 0x80000003u : 0x1000u + i, static_cast<uint8_t>(i * 7), 255, 0xFFFF,
                             1000};
    for (int i = 0; i < Ravik2::kRfGroupMemberSlots; ++i)
        image->groupMembers[i] = {0x1000u + i, 1u << (i % 4)};
    // The shift gives each slot its own bit and is defined only for slots below 32. Slot 14 gets 2
    // in the first field, bit 14, and 0x100E, as 14 is not a multiple of 3.
    for (int i = 0; i < Ravik2::kTriggerSlots; ++i)
        image->triggers[i] = {static_cast<uint8_t>(i % 13 + 1), 1, 0xFFFF, 1u << i,
                              i % 3 ? 0x1000u + i : 0x80000001u};
    // Days stop at 28 so that the date exists in every month: slot 30 gives month 7, day 3.
    for (int i = 0; i < Ravik2::kExpirySlots; ++i)
        image->expiries[i].expiry = Ravik2::PackTime({2030, 1 + i % 12, 1 + i % 28, 12, 0, 0});
    for (int i = 0; i < Ravik2::kInputSlots; ++i)
        image->inputs[i] = {0x1000u + i, 0xFF, static_cast<uint8_t>(i % 8), {}};
    for (int i = 0; i < Ravik2::kBadgeSlots; ++i) {
        image->badges[i] = {0x10000u + i, 0xFFFF, static_cast<uint32_t>(i % 130)};
        Ravik2::CopyFixed(image->badgeNames[i], Ravik2::kBadgeNameWidth, "Badge " + std::to_string(i));
    }
    for (int i = 0; i < Ravik2::kRfDeviceSlots; ++i) {
        Ravik2::DeviceRecord& d = image->devices[i];
        // Slots from 48 on repeat the ids of the first ones, with the low flag bit set. Slot 50
        // gets id 0x1002 and flags 2 << 1 | 1 = 5.
        d.deviceId = 0x1000u + (i < 48 ? i : i - 48);
        d.flags = static_cast<uint8_t>(i < 48 ? 0 : (i % 8) << 1 | 1);
        d.typeCode = static_cast<uint16_t>(i % 12);
        d.lfId = static_cast<uint16_t>(i);
        Ravik2::CopyFixed(d.name, Ravik2::kDeviceNameLength, "Device " + std::to_string(i));
    }
    // The counts must agree with the loops above, which fill every slot of these tables.
    image->triggerCount = Ravik2::kTriggerSlots;
    image->badgeCount = Ravik2::kBadgeSlots;
    image->deviceCount = Ravik2::kRfDeviceSlots;
    // Copies the raw bytes of the structure, so the result stays valid after image is freed.
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
    return std::vector<uint8_t>(bytes, bytes + sizeof *image);
}

std::vector<uint8_t> FullHistory() {
    std::vector<uint8_t> history(Zorede::kHistorySize, 0);
    std::memcpy(history.data(), &Ravik2::kImageMagic, 4);
    // Runs on across both banks, so the second continues the patterns where the first stopped.
    uint32_t n = 0;
    for (size_t bank : {Zorede::kHistoryBankA, Zorede::kHistoryBankB}) {
        for (int i = 0; i < Zorede::kHistoryBankRecords; ++i, ++n) {
            const uint32_t code = n % 13 + 1;
            // The code is at most 13, so shifted by one it stays below bit 8. For n = 6 the code
            // is 7, the first word is 14 + 256 = 270, and the third is 6 instead of a badge id.
            // The ranges of 70 devices and 5200 badges exceed the ids in FullImage, so some events
            // name ids that the image does not hold.
            const Zorede::HistoryRecord record{
                code << 1 | (n % 5) << 8, 0x1000u + n % 70, code == 7 ? n % 9 : 0x10000u + n % 5200,
                Ravik2::PackTime({2024, static_cast<int>(1 + n % 12), static_cast<int>(1 + n % 28),
                                  static_cast<int>(n % 24), static_cast<int>(n % 60),
                                  static_cast<int>(n % 60)})};
            // bank is a byte offset into the history; memcpy avoids any need for alignment there.
            std::memcpy(history.data() + bank + i * sizeof record, &record, sizeof record);
        }
    }
    return history;
}

void BM_DefinitionsReport(benchmark::State& state) {
    const std::vector<uint8_t> image = FullImage();
    Folder folder;
    NullShell shell;
    for (auto _ : state) {
        // A new report each time, so loading the image is timed along with writing; a failed load
        // skips the write.
        Zorede::CImageReport report(shell);
        report.SetReportFolder(folder.path);
        std::string error;
        if (!report.LoadImage(image, error) || !report.WriteReport(error))
            state.SkipWithError("report failed");
    }
}
BENCHMARK(BM_DefinitionsReport)->Unit(benchmark::kMillisecond);

void BM_HistoryReport(benchmark::State& state) {
    const std::vector<uint8_t> image = FullImage();
    const std::vector<uint8_t> history = FullHistory();
    Folder folder;
    NullShell shell;
    for (auto _ : state) {
        Zorede::CHistoryReport report(shell);
        std::string error;
        // Loads the image inside the timed loop too, before WriteReport runs.
        report.Image().LoadImage(image, error);
        report.SetReportFolder(folder.path);
        if (!report.WriteReport(history)) state.SkipWithError("report failed");
    }
}
BENCHMARK(BM_HistoryReport)->Unit(benchmark::kMillisecond);

// The floor: xmllint parsing the report just written (process start included).
void XmllintFloor(benchmark::State& state, bool history) {
    Folder folder;
    NullShell shell;
    std::string error;
    Zorede::CHistoryReport report(shell);
    report.Image().LoadImage(FullImage(), error);
    // Both folders are set because the flag decides which of the two reports gets written.
    report.Image().SetReportFolder(folder.path);
    report.SetReportFolder(folder.path);
    // Either branch is true when the write failed.
    if (history ? !report.WriteReport(FullHistory()) : !report.Image().WriteReport(error)) {
        state.SkipWithError("report failed");
        return;
    }
    // The file names must match those the reports write into the folder.
    const std::string command = "xmllint --noout " + folder.path + (history ? "/History.xml" : "/Zorede.xml");
    // A non-zero status covers a parse error as well as an xmllint that could not be started.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
}
void BM_XmllintDefinitions(benchmark::State& state) {
    XmllintFloor(state, false);
}
void BM_XmllintHistory(benchmark::State& state) {
    XmllintFloor(state, true);
}
BENCHMARK(BM_XmllintDefinitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmllintHistory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
