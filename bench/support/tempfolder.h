#pragma once
// A temporary folder for a benchmark run's files, made on first use and removed at exit.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace benchsupport {

inline const std::string& Folder() {
    struct TempFolder {
        std::string path;
        ~TempFolder() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const TempFolder folder{[] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvel-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }()};
    return folder.path;
}

}  // namespace benchsupport
