#pragma once
// What Corvel asks of the desktop: message boxes with answers, file choosers, opening a web
// address. One object serves both Corvel's pages and the image import (Ravik2::IPrompter).
// The interface has no Qt in it, so tests replace it with scripted answers. Texts are
// Windows-1252, as the string table and the store give them; paths are the file system's bytes.
#include <string>

#include "core/form.h"
#include "image/importui.h"

class QObject;
class QString;
class QWidget;

namespace Controls {

enum class BoxButtons { Ok, YesNo, OkCancel };
enum class BoxIcon { None, Error, Warning, Information, Question };
// The answers of a message box, as the pages compare them.
enum BoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class IShellPrompter : public Ravik2::IPrompter {
public:
    // A modal box, its text shown as plain text (never as markup); returns the button chosen (a box closed
    // without a choice answers IDCANCEL, or IDNO for Yes/No, or IDOK for a box with OK only). An empty
    // caption is the program's name.
    virtual int MessageBox(const std::string& text, const std::string& caption, BoxButtons buttons,
                           BoxIcon icon) = 0;
    // Chooses an existing file to open, or a file to save to (defaultName proposed). The filter
    // is in the dialog's form ("CSV Files (*.csv)"); the default extension is appended to a name
    // typed without one. False when cancelled.
    virtual bool ChooseOpenFile(const std::string& filter, const std::string& defaultExtension,
                                std::string& path) = 0;
    virtual bool ChooseSaveFile(const std::string& filter, const std::string& defaultExtension,
                                const std::string& defaultName, std::string& path) = 0;
    // Opens a web address in the desktop's browser; false when it could not be handed over.
    virtual bool OpenUrl(const std::string& url) = 0;
    // A box whose text is UTF-8, for texts that name files (a path is the file system's bytes
    // and may hold what Windows-1252 cannot). By default the text goes to MessageBox, in
    // Windows-1252 where it fits, else unchanged.
    virtual int MessageBoxUtf8(const std::string& text, const std::string& caption, BoxButtons buttons,
                               BoxIcon icon);

    // The import's boxes: OK only, under the program's name; its questions: Yes/No with the
    // question icon.
    void ShowMessage(const std::string& text, Ravik2::PromptIcon icon) override;
    bool Ask(const std::string& question) override;
};

// How every page, dialog, table and command tells the user of a refusal or a failure: an OK box
// with its text, caption and icon (error, warning, none or information, as the refusal says), or
// nothing for a silent one or none. The caller puts the focus on the refusal's column itself.
void ShowRefusal(IShellPrompter& prompter, const Forms::Refusal& refusal);
// The same box once the current handler has returned (a queued call on the owner's thread), for
// the handlers of the device manager's notices, which open no modal box before they return; not
// at all when the owner is gone by then.
void ShowRefusalLater(IShellPrompter& prompter, QObject* owner, Forms::Refusal refusal);
// Shows an OK box with the text and the error icon (a refusal made of a text alone).
void ShowErrorText(IShellPrompter& prompter, const std::string& text);
// A Yes/No box, by default with the warning icon under the program's name; true for Yes.
bool Confirm(IShellPrompter& prompter, const std::string& text, const std::string& caption = {},
             BoxIcon icon = BoxIcon::Warning);

// Message boxes (QMessageBox), file dialogs (QFileDialog) and the browser (QDesktopServices),
// modal to the given window; without one, to the program's active window (so a box opens on
// the screen the user works on).
class CDesktopPrompter final : public IShellPrompter {
public:
    explicit CDesktopPrompter(QWidget* window = nullptr) : m_window(window) {}

    int MessageBox(const std::string& text, const std::string& caption, BoxButtons buttons,
                   BoxIcon icon) override;
    bool ChooseOpenFile(const std::string& filter, const std::string& defaultExtension,
                        std::string& path) override;
    bool ChooseSaveFile(const std::string& filter, const std::string& defaultExtension,
                        const std::string& defaultName, std::string& path) override;
    bool OpenUrl(const std::string& url) override;
    int MessageBoxUtf8(const std::string& text, const std::string& caption, BoxButtons buttons,
                       BoxIcon icon) override;

private:
    int ShowBox(const QString& text, const std::string& caption, BoxButtons buttons, BoxIcon icon);
    QWidget* Owner() const;

    QWidget* m_window;
};

}  // namespace Controls
