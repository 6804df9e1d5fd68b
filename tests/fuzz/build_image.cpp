// Loads arbitrary text as a store file and builds the local-processing image of every master
// it holds: each RF reader master's with the RF builder, each ESPA interface's with the ESPA
// builder, as the program picks them. A build may refuse; an
// image a builder writes must be one the import takes: the file it saved, read back, passes
// the import's check of its layout; and it must hold what the store holds: each rule and action
// written, read from the image's bytes here (image_decode.h), holds the stored values of one of
// the master's records whole, so a value that does not fit is refused, never written cut. No
// store may crash, overrun or hang a build.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/cache.h"
#include "core/records.h"
#include "fuzz_folder.h"
#include "image/espalocalprocdb.h"
#include "image/import.h"
#include "image/localprocdb.h"
#include "image_decode.h"
#include "memory_file.h"

namespace {

using namespace Ravik2;

// The holiday year is fixed, so a run's result does not depend on the day it runs.
constexpr int kHolidayYear = 2024;

// Reads the saved image into block; false when the file does not hold exactly one image.
template <class Image>
bool ReadBack(const std::string& path, Image& block) {
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(&block), sizeof block)) return false;
    return file.peek() == std::char_traits<char>::eof();
}

// Builds the master's image with one builder; a written image that the import's check refuses
// (or that is not on disk as written) ends the run.
template <class Builder, class Image>
void Build(CCache& cache, uint32_t master, Image& block, std::string (*check)(const Image&),
           FuzzImage::Kind kind) {
    Builder builder(cache);
    builder.SetImageFolder(ProcessFolder("build-image"));
    builder.SetHolidayYear(kHolidayYear);
    std::string error;
    const std::string path = builder.BuildImage(master, error);
    if (path.empty()) {
        if (error.empty()) FailRun();  // a refusal always says why
        return;
    }
    if (!ReadBack(path, block)) FailRun();
    if (!check(block).empty()) FailRun();
    if (!FuzzImage::HoldsStore(cache, master, reinterpret_cast<const uint8_t*>(&block), kind)) FailRun();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The image blocks live across runs (each read-back fills them whole).
    static const auto rfBlock = std::make_unique<LPImage>();
    static const auto espaBlock = std::make_unique<EspaLPImage>();
    CCache cache;
    if (!cache.Load(MemoryFile(data, size))) return 0;
    CDWordArray masters;
    cache.GetIdsOfType(RecordType::RfReader, masters);
    for (const uint32_t master : masters)
        Build<CLocalProcDB>(cache, master, *rfBlock, &CheckRFImage, FuzzImage::Kind::RfReader);
    masters.clear();
    cache.GetIdsOfType(RecordType::Espa, masters);
    for (const uint32_t master : masters)
        Build<CEspaLocalProcDB>(cache, master, *espaBlock, &CheckEspaImage, FuzzImage::Kind::Espa);
    return 0;
}
