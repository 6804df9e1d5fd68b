// Fuzzes the image model and the definitions report: any bytes as an image file.
// The report object and the image buffer live across runs (LoadImage replaces the whole model),
// so a run frees what it allocates and libFuzzer's leak check runs only when something leaked.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "report/imagereport.h"
#include "report_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses whether the magic is forced, so most runs get past it.
    if (size < 1) return 0;
    // Read as the viewer reads a file (in memory, rewritten at each run).
    static const int fd = ::memfd_create("image", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static std::vector<uint8_t> image;
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        (size > 1 && ::pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) ||
        !Zorede::ReadImageFile(path, image) || image.size() != std::min(size - 1, Zorede::kImageBufferSize))
        std::abort();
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
