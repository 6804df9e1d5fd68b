// build-image: builds the local-processing image of one master of a store file. The holiday
// bitmap is that of the current year, or of the year in CORVEL_IMAGE_YEAR when it is set.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"
#include "testkit.h"

namespace {

template <class Builder>
std::string Build(CCache& cache, uint32_t master, const std::string& folder, int year, std::string& error) {
    Builder builder(cache);
    builder.SetImageFolder(folder);
    builder.SetHolidayYear(year);
    return builder.BuildImage(master, error);
}

int BuildImageCommand(const testkit::Args& args) {
    if (args.size() != 3) return testkit::Fail("usage: build-image STORE MASTER_ID OUT");
    CCache cache;
    if (!cache.Load(args[0]) || cache.LoadFailed()) return testkit::Fail("cannot load store " + args[0]);
    char* end = nullptr;
    unsigned long master = std::strtoul(args[1].c_str(), &end, 10);
    if (*end != '\0' || master > 0xFFFFFFFFul) return testkit::Fail("bad master id " + args[1]);
    const char* yearText = std::getenv("CORVEL_IMAGE_YEAR");
    const int year = yearText ? std::atoi(yearText) : 0;

    char folderTemplate[] = "/tmp/corvel-image-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) return testkit::Fail("cannot create a temporary folder");
    const std::string folder = folderTemplate;
    std::string error;
    std::string path =
        cache.IsProgramId(static_cast<uint32_t>(master), Ravik2::RecordType::Espa)
            ? Build<CEspaLocalProcDB>(cache, static_cast<uint32_t>(master), folder, year, error)
            : Build<CLocalProcDB>(cache, static_cast<uint32_t>(master), folder, year, error);
    std::error_code ec;
    if (!path.empty())
        std::filesystem::copy_file(path, args[2], std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::remove_all(folder);
    if (path.empty()) return testkit::Fail(error.empty() ? "build failed without an error text" : error);
    if (ec) return testkit::Fail("cannot copy the image to " + args[2] + ": " + ec.message());
    return 0;
}

testkit::CTestkitCommand buildImage("build-image", "STORE MASTER_ID OUT", &BuildImageCommand);

}  // namespace
