#pragma once
// What the report fuzz targets share: a shell that shows and opens nothing, and the process's
// own output folder, where reports replace each other.
#include <string>

#include "fuzz_folder.h"
#include "report/reportshell.h"

struct NullShell : Zorede::IReportShell {
    void ShowMessage(const std::string&) override {}
    bool OpenDocument(const std::string&) override { return true; }
};

inline const std::string& OutputFolder(const char* name) {
    return ProcessFolder(name);
}
