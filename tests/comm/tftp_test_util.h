#pragma once
// Helpers shared by the TFTP tests.
#include <cstdint>
#include <string>

namespace tftptest {

// A firmware file: '*', the big-endian sum of the body, the product id padded with NULs, the body.
inline std::string FirmwareFile(const std::string& pid, const std::string& body) {
    uint32_t sum = 0;
    for (unsigned char c : body) sum += c;
    std::string header(37, '\0');
    header[0] = '*';
    for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<char>(sum >> (24 - 8 * i));
    header.replace(5, pid.size(), pid);
    return header + body;
}

}  // namespace tftptest
