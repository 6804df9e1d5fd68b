// The program used from the keyboard alone: the focus starts in the login form and comes back
// to it, Enter and Space never end the program, the panel's buttons show where the focus is,
// and the button of the page shown wears the pressed face.
#include <QImage>

#include "controls/iconbutton.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class Keyboard : public ShellTest {
protected:
    // The key goes where a person's key goes: to the widget with the focus.
    static void Press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        QApplication::processEvents();
    }
    bool Running() const { return sheet->isVisible() && sheet->result() == 0; }
    // Pixels of the widget that differ between two looks.
    static int Differences(const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
        return count;
    }
    static QImage Look(QWidget* widget) { return widget->grab().toImage(); }
};

TEST_F(Keyboard, LoginAndPagesNeverEndTheProgram) {
    OpenSheet();
    auto* user = Child<QComboBox>(&Start(), "user");
    auto* password = Child<QLineEdit>(&Start(), "password");
    ASSERT_EQ(QApplication::focusWidget(), user);
    // A stray Enter and Space before anything is chosen: nothing ends.
    Press(Qt::Key_Space);
    Press(Qt::Key_Escape);
    Press(Qt::Key_Return);
    QApplication::processEvents();
    for (QWidget* box : QApplication::topLevelWidgets())
        if (box != sheet.get() && box->isVisible()) box->close();  // the combo's list, if Space opened it
    user->setCurrentIndex(-1);
    prompter.Clear();
    ASSERT_TRUE(Running());

    // Down chooses "Admin", Tab goes to the password, Enter logs in.
    user->setFocus();
    Press(Qt::Key_Down);
    ASSERT_EQ(user->currentText(), "Admin");
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), password);
    Screenshot(sheet.get(), "shell-login-focus");
    QTest::keyClicks(password, "]`");
    Press(Qt::Key_Return);
    ASSERT_TRUE(Start().IsLoggedIn());
    ASSERT_EQ(sheet->GetActiveIndex(), kPagersPageIndex);  // an empty store: Pagers
    CPageButton* pagers = sheet->GetNavigation()->PageButton(kPagersPageIndex);
    EXPECT_EQ(QApplication::focusWidget(), pagers);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
        Press(key);
        EXPECT_TRUE(Running()) << key;
    }
    EXPECT_EQ(sheet->GetActiveIndex(), kPagersPageIndex);

    // Tab reaches the close button, which shows the focus; only its own key press would close.
    QWidget* close = sheet->GetNavigation()->CloseButton();
    const QImage unfocused = Look(close);
    for (int tabs = 0; tabs < 20 && QApplication::focusWidget() != close; ++tabs) Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), close);
    EXPECT_GT(Differences(unfocused, Look(close)), 20);
    Screenshot(sheet->GetNavigation(), "shell-close-focus");
    EXPECT_TRUE(Running());

    // Back to Welcome by keys: the focus is on Logout; Enter logs out and the focus returns to
    // the user's combo.
    CPageButton* welcome = sheet->GetNavigation()->PageButton(kStartPageIndex);
    welcome->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Space);
    ASSERT_EQ(sheet->GetActiveIndex(), kStartPageIndex);
    EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(&Start(), "login"));
    Press(Qt::Key_Return);
    EXPECT_FALSE(Start().IsLoggedIn());
    EXPECT_EQ(QApplication::focusWidget(), user);
    EXPECT_TRUE(Boxes(prompter).empty());
    EXPECT_TRUE(Running());
}

// The page buttons and icon buttons show the keyboard focus by pixels; the button of the page
// shown wears the pressed face while its page is shown.
TEST_F(Keyboard, FocusMarksAndTheCurrentPageFace) {
    OpenSheet();
    LogIn(0, "]`");
    CNavigationDlg* panel = sheet->GetNavigation();
    CPageButton* badges = panel->PageButton(kBadgesPageIndex);
    CPageButton* pagers = panel->PageButton(kPagersPageIndex);
    ASSERT_EQ(sheet->GetActiveIndex(), kPagersPageIndex);
    EXPECT_TRUE(pagers->IsCurrent());
    EXPECT_EQ(pagers->ShownFace(), 2);
    EXPECT_NE(badges->ShownFace(), 2);

    Start().setFocus();  // no button holds the focus
    const QImage plain = Look(badges);
    badges->setFocus(Qt::TabFocusReason);
    EXPECT_GT(Differences(plain, Look(badges)), 20);

    const QImage current = Look(pagers);
    Press(Qt::Key_Space);  // Badges opens
    ASSERT_EQ(sheet->GetActiveIndex(), kBadgesPageIndex);
    EXPECT_FALSE(pagers->IsCurrent());
    EXPECT_GT(Differences(current, Look(pagers)), 20);
    EXPECT_EQ(badges->ShownFace(), 2);

    QWidget* minimize = panel->findChild<CIconButton*>("minimizeButton");
    const QImage idle = Look(minimize);
    minimize->setFocus(Qt::TabFocusReason);
    EXPECT_GT(Differences(idle, Look(minimize)), 20);
}

}  // namespace
}  // namespace shelltest
