#pragma once
// What the report engine asks of the user interface: a message box with a fixed text, and
// opening a written report with the desktop's default handler (normally the web browser).
// The viewer's window implements it; tests and the test kit put in their own.
#include <string>

namespace Zorede {

class IReportShell {
public:
    virtual ~IReportShell() = default;
    // Shows a message box with the text and returns when it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // Opens the file with the default handler; false when it could not be started.
    virtual bool OpenDocument(const std::string& path) = 0;
};

}  // namespace Zorede
