// Fuzzes the image model and the definitions report: any bytes as an image file.
// The report object and the image buffer live across runs (LoadImage replaces the whole model),
// so a run frees what it allocates and libFuzzer's leak check runs only when something leaked.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "report/imagereport.h"
#include "report_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses whether the magic is forced, so most runs get past it.
    if (size < 1) return 0;
    static std::vector<uint8_t> image;
    image.assign(data + 1, data + size);
    if ((data[0] & 1) && image.size() >= 4) std::memcpy(image.data(), "\x55\xAA\x55\xAA", 4);
    static NullShell shell;
    static Zorede::CImageReport report = [] {
        Zorede::CImageReport made(shell);
        made.SetReportFolder(OutputFolder("fuzz_report_image"));
        made.SetReportDate("1/1/2024");
        return made;
    }();
    std::string error;
    if (report.LoadImage(image, error)) report.WriteReport(error);
    return 0;
}
