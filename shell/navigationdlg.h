#pragma once
// The strip across the top of the main sheet in place of its tabs: six skinned buttons choose
// the page, two icon buttons close and minimise the program, and a press on the strip moves
// the window. The page buttons follow the login state; Devices and Advanced are the
// administrator's; the last page chosen is remembered and opened again after a login.
#include <QWidget>
#include <array>
#include <string>

#include "controls/picture.h"
#include "shell/navigationform.h"

class CIconButton;
class CPageButton;
class CLCPropertySheet;

class CNavigationDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    // A skin or picture that cannot be loaded is shown through the prompter.
    CNavigationDlg(CLCPropertySheet& sheet, CCache& store, Controls::IShellPrompter& prompter,
                   const std::string& iniFile, QWidget* parent);

    // Enables the page buttons for the login state; after a login opens the page it leads to.
    void UpdateButtons(bool loggedIn);
    // The index last activated through this panel; -1 before the first.
    int GetCurrentPage() const { return m_current; }
    CPageButton* PageButton(int page) const { return m_buttons[static_cast<size_t>(page)]; }
    // The page shown in the sheet: its button shows the pressed face, the others their own.
    void MarkShownPage(int page);
    CIconButton* CloseButton() const { return m_close; }

public slots:
    // The page rule of the button for a page.
    void OnPageButton(int page);
    void OnClose();
    void OnMinimize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CLCPropertySheet& m_sheet;
    CNavigationForm m_form;
    CPicture m_background;
    std::array<CPageButton*, 6> m_buttons{};
    CIconButton* m_close = nullptr;
    CIconButton* m_minimize = nullptr;
    int m_current = -1;
};
