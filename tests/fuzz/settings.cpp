// Feeds arbitrary bytes, as a settings file an installer edited, to the ini readers and writer:
// Corvel's number reader and writer and the viewer's text reader and writer. None may crash,
// overrun or hang; what is written reads back, and writing a number again changes no byte.
//
// Input: one byte choosing the section and key (names as the programs use them: no line break,
// no blank at either end, no bracket), then the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/profile.h"
#include "fuzz_folder.h"
#include "report/zorede/profile.h"

namespace {

struct Name {
    const char* section;
    const char* key;
};
const Name kNames[] = {{"Settings", "Port"}, {"corvel", "language"}, {"", ""},     {"A=B", "C"},
                       {"Zorede", "Folder"}, {"Badges", "Lang"},     {"S", "k k"}, {"SETTINGS", "PORT"}};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = ProcessFolder("fuzz_settings") + "/settings.ini";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        if (std::fclose(f) != 0) std::abort();
    } else {
        std::abort();
    }
    const Name& name = kNames[data[0] % 8];
    const int value = static_cast<int>(data[0]) * 1000 - 90000;

    Zorede::ReadProfileString(path, name.section, name.key);
    Ravik2::GetProfileInt(name.section, name.key, -7, path);
    // The viewer's writer keeps the file's other lines; what it wrote reads back.
    const std::string text = "C:\\Reports=" + std::to_string(value);
    if (Zorede::WriteProfileString(path, name.section, name.key, text) &&
        Zorede::ReadProfileString(path, name.section, name.key) != text)
        std::abort();
    if (!Ravik2::WriteProfileInt(name.section, name.key, value, path)) return 0;
    if (Ravik2::GetProfileInt(name.section, name.key, value + 1, path) != value) std::abort();
    const std::string written = Contents(path);
    if (!Ravik2::WriteProfileInt(name.section, name.key, value, path) || Contents(path) != written)
        std::abort();
    return 0;
}
