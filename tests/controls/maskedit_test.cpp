// The masked edit: one table of keys typed into masks, then the texts set by the program.
#include "controls/maskedit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controls_fixture.h"

namespace {

// The modifiers default to none, so a row can write {{Qt::Key_Delete}} for a plain key and name a
// modifier only for a chord such as Ctrl+V.
struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class MaskEditTest : public testing::Test {
protected:
    // The window has to be shown and active before setFocus: a widget in an inactive window does
    // not report hasFocus, which the read-only test relies on.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        edit = new CMaskEditCtrl(window.get());
        edit->setGeometry(5, 5, 200, 24);
        ctest::ShowActive(window.get());
        edit->setFocus();
    }
    std::unique_ptr<QWidget> window;
    // Owned by the window as its Qt parent, so it goes when the window goes and must not be
    // deleted here.
    CMaskEditCtrl* edit = nullptr;
};

// One edit serves all rows, so the loop sets the mask, text, caret, selection and read-only state
// again for each of them.
TEST_F(MaskEditTest, KeyTable) {
    const struct {
        const char* name;
        const char* mask;
        const char* start;  // shown with SetMaskedText before the keys
        int caret;
        // Counted from the caret; 0 leaves a bare caret with nothing selected.
        int selectionLength;
        bool readOnly;
        const char* typed;            // characters typed, then
        std::vector<KeyStroke> keys;  // keys pressed
        const char* text;             // what the field shows afterwards
        // A negative value means that the caret is not checked, as in the row where a refused
        // character meets a selection.
        int caretAfter;
        // One signal for each key that alters the text, not for each slot: the MAC row types
        // twelve digits and expects 12, while one Delete over two selected slots expects 1. Keys
        // that are refused or find nothing to clear add none.
        int changes;  // change signals
    } cases[] = {
        {"G into an H slot", "HHHHHH", "", 0, 0, false, "G", {}, "______", 0, 0},
        {"a ends upper case", "HHHHHH", "", 0, 0, false, "a", {}, "A_____", 1, 1},
        {"twelve digits into a MAC",
         "HH:HH:HH:HH:HH:HH",
         "",
         0,
         0,
         false,
         "0123456789ab",
         {},
         "01:23:45:67:89:AB",
         17,
         12},
        {"typing on a literal", "HH:HH", "12:34", 2, 0, false, "5", {}, "12:34", 2, 0},
        {"typing over a selection", "HHHHHH", "123456", 1, 3, false, "f", {}, "1F__56", 2, 1},
        {"refused character keeps the selection's text",
         "HHHHHH",
         "123456",
         1,
         3,
         false,
         "x",
         {},
         "123456",
         -1,
         0},
        {"A slot takes letters and digits", "AAA", "", 0, 0, false, "z9-", {}, "Z9_", 2, 2},
        {"backspace at 0", "HHHHHH", "123456", 0, 0, false, "", {{Qt::Key_Backspace}}, "123456", 0, 0},
        {"backspace skips a literal",
         "HH:HH",
         "12:34",
         3,
         0,
         false,
         "",
         {{Qt::Key_Backspace}},
         "1_:34",
         1,
         1},
        {"delete moves to the next slot",
         "HH:HH",
         "12:34",
         1,
         0,
         false,
         "",
         {{Qt::Key_Delete}},
         "1_:34",
         3,
         1},
        {"delete at the end", "HHHH", "1234", 4, 0, false, "", {{Qt::Key_Delete}}, "1234", 4, 0},
        {"delete clears the selection only",
         "HHHHHH",
         "ABCDEF",
         1,
         2,
         false,
         "",
         {{Qt::Key_Delete}},
         "A__DEF",
         1,
         1},
        {"backspace clears the selection only",
         "HH:HH",
         "12:34",
         1,
         3,
         false,
         "",
         {{Qt::Key_Backspace}},
         "1_:_4",
         1,
         1},
        {"# slot takes nothing typed", "HH#HH", "12#34", 2, 0, false, "5", {}, "12#34", 2, 0},
        {"delete clears a # slot", "HH#HH", "12#34", 2, 0, false, "", {{Qt::Key_Delete}}, "12_34", 3, 1},
        {"backspace stops at a # slot",
         "HH#HH",
         "12#34",
         3,
         0,
         false,
         "",
         {{Qt::Key_Backspace}},
         "12_34",
         2,
         1},
        {"paste does nothing",
         "HHHHHH",
         "",
         0,
         0,
         false,
         "",
         {{Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier}},
         "______",
         0,
         0},
        {"read-only takes nothing",
         "HHHHHH",
         "123456",
         2,
         0,
         true,
         "a",
         {{Qt::Key_Delete}, {Qt::Key_Backspace}, {Qt::Key_V, Qt::ControlModifier}},
         "123456",
         2,
         0},
    };
    // Six hexadecimal digits that would fit the HHHHHH mask, so a paste that went through would
    // show in the field instead of being refused for its content.
    QGuiApplication::clipboard()->setText("ABCDEF");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetReadOnly(false);
        // Passing true shows the empty template and drops the text of the row before.
        edit->SetMask(c.mask, true);
        ASSERT_TRUE(edit->SetMaskedText(c.start));
        edit->setCursorPosition(c.caret);
        // Called after setCursorPosition because setSelection moves the caret too. For caret 1 and
        // length 3 over 123456 it selects 234; typing f then clears those three slots and fills
        // the first, which gives 1F__56 with the caret at 2.
        if (c.selectionLength > 0) edit->setSelection(c.caret, c.selectionLength);
        // The row's own read-only state comes last, once text, caret and selection are in place.
        edit->SetReadOnly(c.readOnly);
        // The spy starts after the setup because SetMaskedText signals a change as well, and that
        // one must not be counted.
        QSignalSpy changes(edit, &CMaskEditCtrl::ListItemChanged);
        QTest::keyClicks(edit, c.typed);
        for (const KeyStroke& k : c.keys) QTest::keyClick(edit, k.key, k.modifiers);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(edit->GetMaskedText(), c.text);
        if (c.caretAfter >= 0) {
            EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
        }
        EXPECT_EQ(changes.count(), c.changes);
    }
}

// Each row starts from a known old text, so a refusal can be told from a change: a text that does
// not fit returns false, leaves the twelve F on show and sends no signal.
TEST_F(MaskEditTest, TextsSetByTheProgram) {
    const struct {
        const char* name;
        const char* mask;
        const char* text;
        // Fills the text on the left with the given character up to the mask's length: 1a under
        // HHHHHH becomes 00001A. Under HH:HH a padded 1 is refused, while the same text without
        // padding is accepted and shown as 1_:__.
        bool pad;
        bool fits;
        const char* shown;
    } cases[] = {
        {"upper case", "HHHHHHHHHHHH", "00a0f1234567", false, true, "00A0F1234567"},
        {"13 characters for 12", "HHHHHHHHHHHH", "0123456789ABC", false, false, "FFFFFFFFFFFF"},
        {"short text is filled with blanks", "HH:HH", "1", false, true, "1_:__"},
        {"padding on the left", "HHHHHH", "1a", true, true, "00001A"},
        {"padding keeps literals to be given", "HH:HH", "1", true, false, "FFFFFFFFFFFF"},
        {"not hexadecimal", "HHHHHH", "12345G", false, false, "FFFFFFFFFFFF"},
        {"literal out of place", "HH:HH", "12-34", false, false, "FFFFFFFFFFFF"},
        {"blanks stay", "HH:HH", "1_:_4", false, true, "1_:_4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetMask("HHHHHHHHHHHH", false);
        ASSERT_TRUE(edit->SetMaskedText("FFFFFFFFFFFF"));
        // With false the new mask leaves the shown text alone, so the twelve F are still there
        // when a shorter mask refuses the row's text.
        edit->SetMask(c.mask, false);
        QSignalSpy changes(edit, &CMaskEditCtrl::ListItemChanged);
        EXPECT_EQ(edit->SetMaskedText(c.text, c.pad, QLatin1Char('0')), c.fits);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(changes.count(), c.fits ? 1 : 0);
    }
}

// In the template the H and A slots show as underscores, while the colon, the # and the dash show
// as themselves. The second call passes false and still returns 1, but the field keeps the old
// template.
TEST_F(MaskEditTest, SetMaskShowsTheTemplate) {
    EXPECT_EQ(edit->SetMask("HH:AA#-", true), 1);
    EXPECT_EQ(edit->text(), "__:__#-");
    EXPECT_EQ(edit->SetMask("HHHHHHH", false), 1);
    EXPECT_EQ(edit->text(), "__:__#-");  // only the mask changed
}

TEST_F(MaskEditTest, FontAndReadOnlyLook) {
    // The argument is not in points: 200 has to come out as a bold font of 10 points.
    edit->SetBoldFont(200);
    EXPECT_TRUE(edit->font().bold());
    EXPECT_DOUBLE_EQ(edit->font().pointSizeF(), 10.0);
    edit->SetReadOnly(true);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));
    // SetUp gave the edit the focus, so it is taken away first; otherwise the next check could not
    // tell whether SetFocusIfEditable had left a read-only edit alone.
    edit->clearFocus();
    edit->SetFocusIfEditable();
    EXPECT_FALSE(edit->hasFocus());
    edit->SetReadOnly(false);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
    edit->SetFocusIfEditable();
    EXPECT_TRUE(edit->hasFocus());
}

}  // namespace
