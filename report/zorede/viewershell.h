#pragma once
// What the viewer's window asks of the desktop: message boxes, opening a report with the default
// handler (the report engine's shell), and the file-open dialog. CDesktopShell is the real one;
// tests put in their own with scripted answers.
#include <QString>
#include <QUrl>
#include <string>

#include "report/reportshell.h"

class QWidget;

namespace Zorede {

// A Windows-1252 text (the string table, the engine's and the devices' messages) as Qt text.
// Every such text reaches Qt through here, over the one conversion of core/cp1252.h.
QString FromCp1252(const std::string& text);

// The file URL the desktop's default handler gets for a report: the path's bytes as they are,
// whatever its encoding. Empty when the path cannot be written as such a URL.
QUrl DocumentUrl(const std::string& path);

class IViewerShell : public IReportShell {
public:
    // Asks for an existing file. The filter is in the dialog's own form ("BIN Files (*.bin)");
    // the default extension is appended to a typed name that has none. False when cancelled;
    // otherwise path is the chosen file's full path in the file system's bytes.
    virtual bool ChooseOpenFile(const std::string& defaultExtension, const std::string& filter,
                                std::string& path) = 0;
    // A message whose text is the device's own (its TFTP error): like ShowMessage, and a long
    // text wraps inside its box.
    virtual void ShowDeviceMessage(const std::string& text) { ShowMessage(text); }
};

// Message boxes (QMessageBox), the file dialog (QFileDialog) and the desktop's default handler
// (QDesktopServices), all modal to the given window. Message texts are Windows-1252, as the
// engine and the devices write them, and shown as plain text; paths are the file system's bytes.
class CDesktopShell : public IViewerShell {
public:
    explicit CDesktopShell(QWidget* window = nullptr) : m_window(window) {}

    void ShowMessage(const std::string& text) override;
    void ShowDeviceMessage(const std::string& text) override;
    bool OpenDocument(const std::string& path) override;
    bool ChooseOpenFile(const std::string& defaultExtension, const std::string& filter,
                        std::string& path) override;

private:
    void ShowBox(const QString& text);

    QWidget* m_window;
};

}  // namespace Zorede
