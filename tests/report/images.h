#pragma once
// Inputs for the report tests: an empty image with a valid header, its bytes, and a history
// report written with it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fakeshell.h"
#include "image/layout.h"
#include "report/historyreport.h"

inline std::span<const uint8_t> Bytes(const Ravik2::LPImage& image) {
    return {reinterpret_cast<const uint8_t*>(&image), sizeof image};
}

inline std::unique_ptr<Ravik2::LPImage> NewImage() {
    auto image = std::make_unique<Ravik2::LPImage>();
    image->header.magic = Ravik2::kImageMagic;
    return image;
}

// Writes the history report of the history into folder, with an empty image for the names.
inline bool WriteHistory(std::span<const uint8_t> history, const std::string& folder, FakeShell& shell) {
    auto image = NewImage();
    Zorede::CHistoryReport report(shell);
    std::string error;
    if (!report.Image().LoadImage(Bytes(*image), error)) return false;
    report.SetReportFolder(folder);
    return report.WriteReport(history);
}
