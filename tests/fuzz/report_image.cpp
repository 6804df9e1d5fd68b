// Fuzzes the image model and the definitions report: any bytes as an image file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "report/imagereport.h"
#include "report_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses whether the magic is forced, so most runs get past it.
    if (size < 1) return 0;
    std::vector<uint8_t> image(data + 1, data + size);
    if ((data[0] & 1) && image.size() >= 4) std::memcpy(image.data(), "\x55\xAA\x55\xAA", 4);
    NullShell shell;
    Zorede::CImageReport report(shell);
    report.SetReportFolder(OutputFolder("fuzz_report_image"));
    report.SetReportDate("1/1/2024");
    std::string error;
    if (report.LoadImage(image, error)) report.WriteReport(error);
    return 0;
}
