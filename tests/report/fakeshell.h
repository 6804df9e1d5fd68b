#pragma once
// A report shell that records messages and opened files instead of showing them.
#include <string>
#include <vector>

#include "report/reportshell.h"

struct FakeShell : Zorede::IReportShell {
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return openSucceeds;
    }
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    bool openSucceeds = true;
};
