/*
 * Turns requests for message boxes, file choosers and web addresses into Qt calls and maps the
 * outcome to plain answers. ShowRefusal, Confirm and the import's two calls all reduce to one
 * MessageBox call on the interface, so they work with any implementation of it. CDesktopPrompter
 * converts its Windows-1252 or UTF-8 text first and then runs both kinds through ShowBox, which
 * builds the modal box and translates the button pressed.
 */
#include "controls/prompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QUrl>

#include "controls/qtext.h"
#include "core/cp1252.h"

namespace Controls {

namespace {

QMessageBox::Icon ToQt(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::Question:
            return QMessageBox::Question;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Paths are file system bytes, not Windows-1252, so they go through decodeName here and encodeName
// on the way back, never through ToQ.
QString PathToQ(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Shared by the open and save choosers. The path is written only after the user accepts; on cancel
// the caller's string keeps its value.
bool RunFileDialog(QWidget* window, QFileDialog::AcceptMode mode, const std::string& filter,
                   const std::string& defaultExtension, const std::string& defaultName, std::string& path) {
    QFileDialog dialog(window);
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists, while saving must also take a name that does not exist
    // yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(ToQ(filter));
    dialog.setDefaultSuffix(ToQ(defaultExtension));
    if (!defaultName.empty()) dialog.selectFile(PathToQ(defaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    return true;
}

BoxIcon IconOf(Forms::Shown shown) {
    switch (shown) {
        case Forms::Shown::Error:
            return BoxIcon::Error;
        case Forms::Shown::Warning:
            return BoxIcon::Warning;
        case Forms::Shown::Information:
            return BoxIcon::Information;
        // Silent has no icon of its own: ShowRefusal returns before asking for one.
        case Forms::Shown::Plain:
        case Forms::Shown::Silent:
            break;
    }
    return BoxIcon::None;
}

}  // namespace

void ShowRefusal(IShellPrompter& prompter, const Forms::Refusal& refusal) {
    if (!refusal || refusal.shown == Forms::Shown::Silent) return;
    prompter.MessageBox(refusal.text, refusal.caption, BoxButtons::Ok, IconOf(refusal.shown));
}

// The refusal is taken by value and moved into the queued call, because the caller's copy may be
// gone when the box opens. The prompter is held by reference only and must still exist at that
// time.
void ShowRefusalLater(IShellPrompter& prompter, QObject* owner, Forms::Refusal refusal) {
    if (!refusal || refusal.shown == Forms::Shown::Silent) return;
    // Queued on the owner: the box opens from the event loop once the handler that asked for it
    // has returned, and the call is dropped with the owner.
    QMetaObject::invokeMethod(
        owner, [&prompter, refusal = std::move(refusal)] { ShowRefusal(prompter, refusal); },
        Qt::QueuedConnection);
}

void ShowErrorText(IShellPrompter& prompter, const std::string& text) {
    ShowRefusal(prompter, {0, text});
}

bool Confirm(IShellPrompter& prompter, const std::string& text, const std::string& caption, BoxIcon icon) {
    return prompter.MessageBox(text, caption, BoxButtons::YesNo, icon) == IDYES;
}

void IShellPrompter::ShowMessage(const std::string& text, Ravik2::PromptIcon icon) {
    // Information is the starting value, so an icon that is neither Error nor Warning shows as
    // information.
    BoxIcon boxIcon = BoxIcon::Information;
    if (icon == Ravik2::PromptIcon::Error) boxIcon = BoxIcon::Error;
    if (icon == Ravik2::PromptIcon::Warning) boxIcon = BoxIcon::Warning;
    MessageBox(text, std::string(), BoxButtons::Ok, boxIcon);
}

bool IShellPrompter::Ask(const std::string& question) {
    return Confirm(*this, question, {}, BoxIcon::Question);
}

int IShellPrompter::MessageBoxUtf8(const std::string& text, const std::string& caption, BoxButtons buttons,
                                   BoxIcon icon) {
    std::string narrow;
    // When the conversion fails, the original UTF-8 bytes are passed on, so the user still gets a
    // box.
    return MessageBox(Ravik2::Utf8ToCp1252(text, narrow) ? narrow : text, caption, buttons, icon);
}

// Tries the fixed window, then the open modal dialog, then the active window. The modal dialog
// comes before the active window so that a box raised from it belongs to it. The result may be
// null, and the box then has no parent.
QWidget* CDesktopPrompter::Owner() const {
    if (m_window) return m_window;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

int CDesktopPrompter::MessageBox(const std::string& text, const std::string& caption, BoxButtons buttons,
                                 BoxIcon icon) {
    return ShowBox(ToQ(text), caption, buttons, icon);
}

// Goes straight from UTF-8 to QString, so a file name with characters outside Windows-1252 is
// shown whole, unlike in the base version.
int CDesktopPrompter::MessageBoxUtf8(const std::string& text, const std::string& caption, BoxButtons buttons,
                                     BoxIcon icon) {
    return ShowBox(QString::fromUtf8(text), caption, buttons, icon);
}

int CDesktopPrompter::ShowBox(const QString& text, const std::string& caption, BoxButtons buttons,
                              BoxIcon icon) {
    QMessageBox box(ToQt(icon), caption.empty() ? QApplication::applicationName() : ToQ(caption), text,
                    QMessageBox::NoButton, Owner());
    // Every box shows its text as it is, never as markup: boxes carry what devices send (a TFTP
    // error, a reply) and names from files, which could otherwise draw into the box or put a
    // link in it that opens the browser.
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
        case BoxButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Esc or closing the window then counts as No.
            box.setEscapeButton(QMessageBox::No);
            break;
        case BoxButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
    }
    box.exec();
    // Cancel, or no button at all, matches no case and falls through to the answers below. So
    // Cancel in an OK/Cancel box leaves as IDCANCEL, and an unanswered Yes/No box as IDNO.
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            break;
    }
    // A box with OK only has nothing to refuse, so closing it counts as OK.
    if (buttons == BoxButtons::Ok) return IDOK;
    return buttons == BoxButtons::YesNo ? IDNO : IDCANCEL;
}

bool CDesktopPrompter::ChooseOpenFile(const std::string& filter, const std::string& defaultExtension,
                                      std::string& path) {
    // The empty default name means that no file is preselected.
    return RunFileDialog(Owner(), QFileDialog::AcceptOpen, filter, defaultExtension, {}, path);
}

bool CDesktopPrompter::ChooseSaveFile(const std::string& filter, const std::string& defaultExtension,
                                      const std::string& defaultName, std::string& path) {
    return RunFileDialog(Owner(), QFileDialog::AcceptSave, filter, defaultExtension, defaultName, path);
}

bool CDesktopPrompter::OpenUrl(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(ToQ(url)));
}

}  // namespace Controls
