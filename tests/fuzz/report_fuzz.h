#pragma once
// What the report fuzz targets share: a shell that shows and opens nothing, and one output
// folder per target where reports replace each other, so nothing piles up.
#include <sys/stat.h>

#include <string>

#include "report/reportshell.h"

struct NullShell : Zorede::IReportShell {
    void ShowMessage(const std::string&) override {}
    bool OpenDocument(const std::string&) override { return true; }
};

inline std::string OutputFolder(const char* name) {
    const std::string path = std::string("/tmp/") + name;
    ::mkdir(path.c_str(), 0700);
    return path;
}
