#include "report/zorede/viewershell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "core/cp1252.h"

namespace Zorede {

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(Ravik2::Cp1252ToUtf8(text));
}

void CDesktopShell::ShowMessage(const std::string& text) {
    const QString caption =
        m_window != nullptr ? m_window->windowTitle() : QCoreApplication::applicationName();
    QMessageBox::information(m_window, caption, FromCp1252(text));
}

bool CDesktopShell::OpenDocument(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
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
