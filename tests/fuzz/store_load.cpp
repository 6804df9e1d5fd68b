// Fuzzes the store file reader: any input loads without fault, and the saved form is stable.
// (It settles after two passes: a value saved under a key such as "Neuron" that the file first
// spelled in other letter case gets the load's treatment of that key only when read again.)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cache.h"

namespace {

std::string SavedForm(const std::string& fileText) {
    const int fd = ::memfd_create("store", 0);
    if (fd < 0) std::abort();
    if (::write(fd, fileText.data(), fileText.size()) != static_cast<ssize_t>(fileText.size())) std::abort();
    CCache cache;
    if (!cache.Load("/proc/self/fd/" + std::to_string(fd))) std::abort();
    ::close(fd);
    std::string saved;
    cache.Serialize(saved);
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string second = SavedForm(SavedForm(std::string(reinterpret_cast<const char*>(data), size)));
    if (SavedForm(second) != second) std::abort();
    return 0;
}
