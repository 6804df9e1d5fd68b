#pragma once
// Files by name: the target a write goes to, sizes and sums, the firmware file check, paths in
// the current directory.
#include <cstdint>
#include <string>

namespace Ravik2 {

// The file a write to the path goes to: a symbolic link's target (the link stays a link), else
// the path itself.
std::string LinkTarget(const std::string& path);

// The 32-bit sum of the file's bytes from the start offset to the end; size = the file length,
// then the number of bytes summed. 0 when the file cannot be read or holds no more than start
// bytes.
uint32_t CheckSum(const std::string& fileName, uint32_t& size, uint32_t start);
// Whether a firmware file's 37-byte header ("*", checksum, 32-character product id) names the
// expected product id (compared without regard to case).
bool IsImageFile(const std::string& fileName, const std::string& expectedId);
// The file's size in bytes; 0 when it cannot be opened.
uint64_t GetFileSize(const std::string& fileName);
// The file in the current directory, however long its path.
std::string GetFilePath(const std::string& fileName);

}  // namespace Ravik2
