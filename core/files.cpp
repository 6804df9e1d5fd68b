#include "core/files.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"

namespace Ravik2 {

namespace {

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& fileName, std::vector<unsigned char>& bytes, std::string& error) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    if (failed) error = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

}  // namespace

uint32_t CheckSum(const std::string& fileName, uint32_t& size, uint32_t start) {
    std::FILE* probe = std::fopen(fileName.c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadWholeFile(fileName, bytes, error)) {
        Trace("(EXCEPTION) Threw exception in Ravik2::CheckSum.Exception \"%s\"\n", error.c_str());
        return 0;
    }
    size = static_cast<uint32_t>(bytes.size());
    if (bytes.empty() || (start > 0 && bytes.size() <= start)) return 0;
    uint32_t sum = 0;
    for (size_t i = start; i < bytes.size(); ++i) sum += bytes[i];
    size = static_cast<uint32_t>(bytes.size() - start);
    return sum;
}

bool IsImageFile(const std::string& fileName, const std::string& expectedId) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    unsigned char header[37];
    size_t got = std::fread(header, 1, sizeof header, file);
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        Trace("(EXCEPTION) Threw exception in Ravik2::IsImageFile.Exception \"%s\"\n", std::strerror(errno));
        return false;
    }
    if (got < sizeof header || header[0] != '*') return false;
    std::string productId(reinterpret_cast<const char*>(header + 5), 32);
    productId.resize(std::strlen(productId.c_str()));
    if (strcasecmp(productId.c_str(), expectedId.c_str()) != 0) {
        Trace("CReaderManager::UpdateFirmware::wrong file type (%s) expected (%s)\n", productId.c_str(),
              expectedId.c_str());
        return false;
    }
    return true;
}

uint64_t GetFileSize(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

std::string LinkTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    // Link by link (the last may name a file not made yet), as the kernel follows them.
    std::filesystem::path target = path;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, error); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) return path;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
    return error ? target.string() : resolved.string();
}

std::string GetFilePath(const std::string& fileName) {
    // getcwd with no buffer allocates one of the path's own length (no limit of ours).
    char* directory = getcwd(nullptr, 0);
    if (!directory) {
        Trace("GetFilePath -- no current directory (%s); %s taken as relative", std::strerror(errno),
              fileName.c_str());
        return fileName;
    }
    std::string path = std::string(directory) + "/" + fileName;
    std::free(directory);
    return path;
}

}  // namespace Ravik2
