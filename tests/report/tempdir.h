/*
 * Gives a test its own uniquely named folder, which File prefixes to a file name, and reads or
 * writes whole files as unchanged bytes.
 */
#pragma once
// A temporary folder for one test, removed with its contents afterwards.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "report_test_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern must be writable.
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
