// Fuzzes the history report: any bytes as the history file, with an image that names a few
// devices, inputs and badges.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/layout.h"
#include "report/historyreport.h"
#include "report_fuzz.h"

namespace {

std::vector<uint8_t> Image() {
    auto image = std::make_unique<Ravik2::LPImage>();
    image->header.magic = Ravik2::kImageMagic;
    for (uint32_t i = 0; i < 8; ++i) {
        Ravik2::DeviceRecord& d = image->devices[i];
        d.deviceId = i < 4 ? i : 0x100 + i;
        d.flags = static_cast<uint8_t>(i < 4 ? 0 : (i - 4) << 1 | 1);
        d.lfId = static_cast<uint16_t>(i);
        Ravik2::CopyFixed(d.name, Ravik2::kDeviceNameLength, "Dev<&>" + std::to_string(i));
        image->badges[i].badgeId = i + 1;
        Ravik2::CopyFixed(image->badgeNames[i], Ravik2::kBadgeNameWidth, "Badge\x01\xE9" + std::to_string(i));
    }
    image->deviceCount = 8;
    image->badgeCount = 8;
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
    return std::vector<uint8_t>(bytes, bytes + sizeof *image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::vector<uint8_t> image = Image();
    // With bit 1 of the first byte the input lies over a file of empty slots, so a run writes
    // only the input's events; without it the input is taken as it is (zero-extended).
    std::vector<uint8_t> history(data + 1, data + size);
    if ((data[0] & 2) && history.size() < Zorede::kHistorySize) {
        std::vector<uint8_t> file(Zorede::kHistorySize, 0);
        // Bank A records start at 4 + 16n, bank B records at 16n.
        for (size_t i = 0; i < file.size(); i += sizeof(Zorede::HistoryRecord)) file[i] = file[i + 4] = 1;
        std::copy(history.begin(), history.end(), file.begin());
        history = std::move(file);
    }
    if ((data[0] & 1) && history.size() >= 4) std::memcpy(history.data(), "\x55\xAA\x55\xAA", 4);
    NullShell shell;
    Zorede::CHistoryReport report(shell);
    std::string error;
    report.Image().LoadImage(image, error);
    report.SetReportFolder(OutputFolder("fuzz_report_history"));
    report.SetReportDate("1/1/2024");
    report.WriteReport(history);
    return 0;
}
