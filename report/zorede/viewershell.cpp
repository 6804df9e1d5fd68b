#include "report/zorede/viewershell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "core/cp1252.h"
#include "core/log.h"

namespace Zorede {

namespace {

// Lets a long run of characters without a break (a device's error text of hundreds of letters)
// wrap inside the box: a zero-width space after every 40 characters of such a run. Without it
// the box grows as wide as the run and leaves the screen. Only a device's text gets them: the
// program's own texts, paths among them, are shown (and copied) as they are.
QString Breakable(const QString& text) {
    constexpr int kRun = 40;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

}  // namespace

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(Ravik2::Cp1252ToUtf8(text));
}

void CDesktopShell::ShowMessage(const std::string& text) {
    ShowBox(FromCp1252(text));
}

void CDesktopShell::ShowDeviceMessage(const std::string& text) {
    ShowBox(Breakable(FromCp1252(text)));
}

void CDesktopShell::ShowBox(const QString& text) {
    const QString caption =
        m_window != nullptr ? m_window->windowTitle() : QCoreApplication::applicationName();
    // Every message tells of a failure or of something missing: the warning icon. The text is
    // shown as it is, never as markup: a device's error text could otherwise draw into the box
    // or put a link in it that opens the browser.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QUrl DocumentUrl(const std::string& path) {
    // From the path's bytes: a name that is not UTF-8 keeps its bytes, percent-encoded, where
    // a QString of it would hold U+FFFD in their place and name no file.
    const QByteArray bytes = QByteArray::fromStdString(path);
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(bytes.toPercentEncoding("/")), QUrl::TolerantMode);
    if (!url.isValid() || QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()) != bytes)
        return {};
    return url;
}

bool CDesktopShell::OpenDocument(const std::string& path) {
    const QUrl url = DocumentUrl(path);
    if (url.isEmpty()) {
        Ravik2::Trace("CDesktopShell::OpenDocument - %s cannot be named to the browser", path.c_str());
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool CDesktopShell::ChooseOpenFile(const std::string& defaultExtension, const std::string& filter,
                                   std::string& path) {
    QFileDialog dialog(m_window);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(filter));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    return true;
}

}  // namespace Zorede
