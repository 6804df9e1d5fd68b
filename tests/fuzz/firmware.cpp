// Feeds arbitrary bytes, as a firmware file a user picks, to the header and checksum checks: the
// check of the bytes in memory, the file readers (sum from an offset, product id of the header)
// and the check of the file before an update. None may crash, overrun or hang, and they agree:
// a header that passes the check names the product IsImageFile accepts and holds the sum
// CheckSum gives of the bytes after it.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/firmwarefile.h"
#include "comm/tftp.h"
#include "core/files.h"
#include "memory_file.h"

namespace {

constexpr size_t kHeader = 37;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = MemoryFile(data, size);
    // The expected product: a device type, or the header's own id so the later checks are reached.
    std::string pid = "Ravik RF RDR";
    if (size >= kHeader && (data[0] & 0x80) == 0) {
        pid.assign(reinterpret_cast<const char*>(data + 5), 32);
        pid.resize(std::strlen(pid.c_str()));
    }
    std::string error;
    const bool valid = Ravik2::CheckFirmwareHeader(size ? data : nullptr, size, pid, &error);
    if (!valid && error.empty()) std::abort();

    uint32_t whole = 0, payload = 0;
    const uint32_t sumAll = Ravik2::CheckSum(path, whole, 0);
    const uint32_t sumPayload = Ravik2::CheckSum(path, payload, kHeader);
    uint32_t expected = 0;
    for (size_t i = 0; i < size; ++i) expected += data[i];
    if (sumAll != expected || whole != size) std::abort();
    const bool imageFile = Ravik2::IsImageFile(path, pid);
    // The check made before an update starts: it accepts only what the header check accepts.
    const std::string refusal = RavikNG::FirmwareFileRefusal(path, pid);
    if (refusal.empty() != valid) std::abort();

    if (valid) {
        const uint32_t stored =
            uint32_t{data[1]} << 24 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 8 | data[4];
        if (sumPayload != stored) std::abort();
        // The check also allows blanks after the id, which IsImageFile does not trim.
        std::string id(reinterpret_cast<const char*>(data + 5), 32);
        id.resize(std::strlen(id.c_str()));
        if (strcasecmp(id.c_str(), pid.c_str()) == 0 && !imageFile) std::abort();
    }
    return 0;
}
