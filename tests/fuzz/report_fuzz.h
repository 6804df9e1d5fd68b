#pragma once
// What the report fuzz targets share: a shell that shows and opens nothing, and one output
// folder per process where reports replace each other, removed when the process ends, so runs
// side by side do not write into each other's files and nothing piles up.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "report/reportshell.h"

struct NullShell : Zorede::IReportShell {
    void ShowMessage(const std::string&) override {}
    bool OpenDocument(const std::string&) override { return true; }
};

inline const std::string& OutputFolder(const char* name) {
    static std::string path;
    if (path.empty()) {
        // In memory where there is such a folder: the reports are rewritten at every run.
        const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = base / (std::string(name) + "-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
    }
    return path;
}
