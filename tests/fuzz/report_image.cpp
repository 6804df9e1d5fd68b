// Fuzzes the image model and the definitions report: any bytes as an image file.
//
// Input: a selector byte (bit 0: force the magic; bit 1: keep the badge count as it is), then
// the image's bytes from its start up to the first badges, and after them the bytes from the
// device count up to the first badge names. The rest of the image stays zero: the input thus
// reaches every table while staying a few kilobytes long. Without bit 1, a larger badge count is
// cut to one past the badges the input holds, since up to 5,000 zero badges after them only
// make the run slow; with it, the count is reported as the file has it (clamped to the table).
//
// The image, the report object (with its image block) and the report's file are reused and
// rewritten in place at each run, so a run allocates little and libFuzzer's leak check stays on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/layout.h"
#include "memory_file.h"
#include "report/imagereport.h"
#include "report_fuzz.h"

namespace {

using Ravik2::LPImage;

constexpr size_t kHeldBadges = 16;
struct Region {
    size_t begin, end;
};
constexpr Region kRegions[] = {
    {0, offsetof(LPImage, badges) + kHeldBadges * sizeof(Ravik2::BadgeRecord)},
    {offsetof(LPImage, deviceCount), offsetof(LPImage, badgeNames) + kHeldBadges* Ravik2::kBadgeNameWidth},
};

// Lays the input over a zero image; the image's length: up to the last byte the input gave.
size_t Expand(const uint8_t* data, size_t size, std::vector<uint8_t>& image) {
    std::fill(image.begin(), image.end(), 0);
    size_t length = 0;
    for (const Region& region : kRegions) {
        const size_t n = std::min(size, region.end - region.begin);
        std::memcpy(image.data() + region.begin, data, n);
        if (n > 0) length = region.begin + n;
        data += n;
        size -= n;
    }
    return length;
}

void CutBadgeCount(std::vector<uint8_t>& image) {
    uint8_t* field = image.data() + offsetof(LPImage, badgeCount);
    int32_t count;
    std::memcpy(&count, field, sizeof count);
    if (count > static_cast<int32_t>(kHeldBadges) + 1) {
        count = kHeldBadges + 1;
        std::memcpy(field, &count, sizeof count);
    }
}

// One report for every run: its image block is reused, its indexes are rebuilt at each load.
Zorede::CImageReport& MakeReport(NullShell& shell) {
    static Zorede::CImageReport report(shell);
    report.SetReportFolder(OutputFolder("fuzz_report_image"));
    report.SetReportDate("1/1/2024");
    return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static std::vector<uint8_t> expanded(sizeof(LPImage));
    const size_t length = Expand(data + 1, size - 1, expanded);
    if ((data[0] & 1) && length >= 4) std::memcpy(expanded.data(), "\x55\xAA\x55\xAA", 4);
    if (!(data[0] & 2)) CutBadgeCount(expanded);

    // Read as the viewer reads a file (in memory, rewritten at each run).
    static std::vector<uint8_t> image;
    if (!Zorede::ReadImageFile(MemoryFile(expanded.data(), length), image) || image.size() != length)
        std::abort();
    static NullShell shell;
    static Zorede::CImageReport& report = MakeReport(shell);
    std::string error;
    if (report.LoadImage(image, error)) report.WriteReport(error);
    return 0;
}
