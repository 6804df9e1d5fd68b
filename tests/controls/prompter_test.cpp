// The desktop prompter's real box, the scripted prompter, and the Windows-1252 boundary.
#include "controls/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "controls/pagecontext.h"
#include "controls/qtext.h"
#include "controls_fixture.h"
#include "support/scripted_prompter.h"

namespace {

// What a box showed, copied out while it was open so that the test can check it after the call has
// returned.
struct SeenBox {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
};

// Reads the box that opens next and presses one of its buttons.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton press) {
    // Call this before the box is opened: MessageBox blocks in the box's own event loop, and the
    // zero timer fires inside that loop. The caller's SeenBox is captured by reference and must
    // live until then.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, so nothing is pressed in that case.
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->parentWidget()};
        box->button(press)->click();
    });
}

// Each row presses a different button and expects the matching ID constant back, with a different
// icon each time.
TEST(DesktopPrompterTest, BoxShowsCaptionTextAndIconAndReturnsTheAnswer) {
    Controls::CDesktopPrompter prompter;
    const struct {
        Controls::BoxButtons buttons;
        Controls::BoxIcon icon;
        QMessageBox::StandardButton press;
        QMessageBox::Icon qtIcon;
        int answer;
    } cases[] = {
        {Controls::BoxButtons::YesNo, Controls::BoxIcon::Question, QMessageBox::Yes, QMessageBox::Question,
         Controls::IDYES},
        {Controls::BoxButtons::YesNo, Controls::BoxIcon::Warning, QMessageBox::No, QMessageBox::Warning,
         Controls::IDNO},
        {Controls::BoxButtons::OkCancel, Controls::BoxIcon::Error, QMessageBox::Cancel, QMessageBox::Critical,
         Controls::IDCANCEL},
        {Controls::BoxButtons::Ok, Controls::BoxIcon::Information, QMessageBox::Ok, QMessageBox::Information,
         Controls::IDOK},
    };
    for (const auto& c : cases) {
        SeenBox seen;
        // Queued first, because the next call does not return until a button has been pressed.
        AnswerNextBox(seen, c.press);
        // Windows-1252 bytes: "Caf\xe9" is "Café".
        EXPECT_EQ(prompter.MessageBox("Delete badge Caf\xe9?", "Vava Programmer", c.buttons, c.icon),
                  c.answer);
        EXPECT_EQ(seen.caption, "Vava Programmer");
        EXPECT_EQ(seen.text, QString::fromUtf8("Delete badge Café?"));
        EXPECT_EQ(seen.icon, c.qtIcon);
    }
}

// A device's text (here a refused transfer with the device's own TFTP error) is shown as it
// stands: no bold, no image, no link that opens the browser.
TEST(DesktopPrompterTest, DeviceTextIsShownAsPlainText) {
    Controls::CDesktopPrompter prompter;
    const std::string text =
        "Fail to upload\nThe device refused: #0:<b>Denied</b> <img src='x.png'> "
        "<a href=\"http://203.0.113.9/\">help</a>";
    // These start as AutoText, so the checks for PlainText fail if the timer never reached the
    // box.
    Qt::TextFormat format = Qt::AutoText, labelFormat = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        // The object name that Qt gives the label holding a message box's text. Reading the label
        // as well as the box shows what is really displayed.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        labelFormat = label->textFormat();
        shown = label->text();
        box->button(QMessageBox::Ok)->click();
    });
    prompter.MessageBox(text, "", Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
    // The tags have to come through character for character; a text read as rich text would not
    // show them.
    EXPECT_EQ(shown, ToQ(text));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(labelFormat, Qt::PlainText);
}

TEST(DesktopPrompterTest, ImportMessagesUseTheProgramName) {
    Controls::CDesktopPrompter prompter;
    // Goes through the import interface, whose ShowMessage takes no caption, so the box has to
    // take the application's name instead.
    Ravik2::IPrompter& import = prompter;
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    import.ShowMessage("Import failed", Ravik2::PromptIcon::Error);
    EXPECT_EQ(seen.caption, QApplication::applicationName());
    EXPECT_EQ(seen.text, "Import failed");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

// A prompter made without a window opens its boxes over the program's active window (on that
// window's screen), and a UTF-8 text (a path Windows-1252 cannot hold) shows as written.
TEST(DesktopPrompterTest, BoxBelongsToTheActiveWindowAndShowsUtf8Paths) {
    QWidget window;
    window.show();
    window.activateWindow();
    // The prompter finds its owner through the active window, so the test must wait until the
    // window system has really made this one active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Controls::CDesktopPrompter prompter;
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    // The bytes are written as hex escapes, which in C++ run on for as long as hex digits follow.
    // The slash ends the last one; a letter from a to f in its place would be swallowed.
    prompter.MessageBoxUtf8("Fail to save /home/\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5/LPDB.txt",
                            "", Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
    EXPECT_EQ(seen.owner, &window);
    EXPECT_EQ(seen.text, QString::fromUtf8("Fail to save /home/Данные/LPDB.txt"));

    // The scripted prompter gets a text that fits Windows-1252 in Windows-1252.
    testsupport::CScriptedPrompter scripted;
    // The UTF-8 pair C3 A9 is one character that Windows-1252 has as the single byte E9, and that
    // byte is what gets recorded.
    scripted.MessageBoxUtf8("Caf\xc3\xa9", "", Controls::BoxButtons::Ok, Controls::BoxIcon::None);
    ASSERT_EQ(scripted.Calls().size(), 1u);
    EXPECT_EQ(scripted.Calls()[0].text, "Caf\xe9");
}

// Answers, files and URL results wait in separate queues and are used first in, first out. All
// kinds of call go into one list in the order they were made.
TEST(ScriptedPrompterTest, AnswersInOrderAndRecordsEveryCall) {
    testsupport::CScriptedPrompter prompter;
    prompter.QueueAnswer(Controls::IDYES);
    prompter.QueueAnswer(Controls::IDCANCEL);
    prompter.QueueFile(std::string("/tmp/badges.csv"));
    // An empty optional stands for a dialog the user cancelled: the ChooseSaveFile call that takes
    // it returns false.
    prompter.QueueFile(std::nullopt);
    prompter.QueueUrlResult(false);
    Controls::IShellPrompter& p = prompter;
    EXPECT_EQ(p.MessageBox("a", "A", Controls::BoxButtons::YesNo, Controls::BoxIcon::Question),
              Controls::IDYES);
    EXPECT_EQ(p.MessageBox("b", "B", Controls::BoxButtons::OkCancel, Controls::BoxIcon::Warning),
              Controls::IDCANCEL);
    // Both queued answers are used up by now, and a YesNo box without one comes back as IDNO.
    EXPECT_EQ(p.MessageBox("c", "C", Controls::BoxButtons::YesNo, Controls::BoxIcon::None), Controls::IDNO);
    // Recorded as a box like the others, with its icon turned into the matching BoxIcon.
    p.ShowMessage("d", Ravik2::PromptIcon::Warning);
    std::string path;
    EXPECT_TRUE(p.ChooseOpenFile("CSV Files (*.csv)", "csv", path));
    EXPECT_EQ(path, "/tmp/badges.csv");
    EXPECT_FALSE(p.ChooseSaveFile("BIN Files (*.bin)", "bin", "image.bin", path));
    EXPECT_FALSE(p.OpenUrl("http://localhost/"));
    // The only queued URL result was used by the call before; with none left, OpenUrl returns
    // true.
    EXPECT_TRUE(p.OpenUrl("http://localhost/help"));
    const auto& calls = prompter.Calls();
    // Four boxes, two file dialogs and two URLs. The count also guards the loop below, which
    // indexes two arrays of eight entries.
    ASSERT_EQ(calls.size(), 8u);
    const char* kinds[] = {"box", "box", "box", "box", "open", "save", "url", "url"};
    const char* texts[] = {"a",
                           "b",
                           "c",
                           "d",
                           "CSV Files (*.csv)",
                           "BIN Files (*.bin)",
                           "http://localhost/",
                           "http://localhost/help"};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
        EXPECT_EQ(calls[i].text, texts[i]) << i;
    }
    EXPECT_EQ(calls[1].caption, "B");
    EXPECT_EQ(calls[3].icon, Controls::BoxIcon::Warning);
    // A save dialog's suggested file name is recorded in the caption field.
    EXPECT_EQ(calls[5].caption, "image.bin");
}

// A refusal opens one OK box with its own text, caption and icon; a silent one, or none, opens
// nothing.
TEST(ShowRefusalTest, EachWayOfShowingIsOneBoxOrNone) {
    using Forms::Shown;
    struct Case {
        const char* name;
        Forms::Refusal refusal;
        bool box;
        Controls::BoxIcon icon;
    };
    // The way of showing decides, not the number in front: a text with 0 still opens an error box,
    // and a silent refusal opens none with 7 or with 0. A row that names no way of showing but has
    // a text gets the Error icon.
    const Case cases[] = {
        {"error", {7, "E", 2}, true, Controls::BoxIcon::Error},
        {"warning", {7, "W", -1, Shown::Warning}, true, Controls::BoxIcon::Warning},
        {"plain with a caption", {7, "P", -1, Shown::Plain, "Cap"}, true, Controls::BoxIcon::None},
        {"information", {7, "I", -1, Shown::Information}, true, Controls::BoxIcon::Information},
        {"text without an id", {0, "T"}, true, Controls::BoxIcon::Error},
        {"silent", {7, "", 1, Shown::Silent}, false, {}},
        {"silent without an id", {0, "", 1, Shown::Silent}, false, {}},
        {"none", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CScriptedPrompter prompter;
        Controls::ShowRefusal(prompter, c.refusal);
        ASSERT_EQ(prompter.Calls().size(), c.box ? 1u : 0u);
        // Rows without a box stop here, since there is no call to read.
        if (!c.box) continue;
        const auto& call = prompter.Calls().front();
        EXPECT_EQ(call.text, c.refusal.text);
        EXPECT_EQ(call.caption, c.refusal.caption);
        EXPECT_EQ(call.buttons, Controls::BoxButtons::Ok);
        EXPECT_EQ(call.icon, c.icon);
    }
}

// The later form, for notice handlers: nothing opens inside the handler, the box opens once from
// the event loop after it has returned, and a box whose owner is gone by then never opens.
TEST(ShowRefusalTest, TheLaterFormShowsOnceAfterTheHandlerReturns) {
    testsupport::CScriptedPrompter prompter;
    // Held by pointer so that the test can destroy the owner while a box is still waiting.
    auto owner = std::make_unique<QObject>();
    const auto handler = [&] {
        Controls::ShowRefusalLater(prompter, owner.get(), {7, "Download LP failed"});
        // The silent refusal must not add a box later either, so one call is expected after both
        // have been posted.
        Controls::ShowRefusalLater(prompter, owner.get(), {7, "", 1, Forms::Shown::Silent});
        EXPECT_TRUE(prompter.Calls().empty()) << "a box opened inside the handler";
    };
    handler();
    // Delivers what is waiting in the event queue without running a whole event loop, which stands
    // in for the return to the program's loop.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].text, "Download LP failed");
    EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);

    // Empties the record, so the final check speaks only of the refusal posted next.
    prompter.Clear();
    Controls::ShowRefusalLater(prompter, owner.get(), {7, "gone with its page"});
    // Has to come before the events are sent. Qt discards events posted to an object that has been
    // destroyed, so the waiting box goes with its owner.
    owner.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(prompter.Calls().empty());
}

// Byte 80 is the euro sign in Windows-1252 and E9 is é, so the text survives the trip both ways.
TEST(TextBoundaryTest, Windows1252BothWaysAndRefusal) {
    EXPECT_EQ(ToQ("\x80 Caf\xe9"), QString::fromUtf8("€ Café"));
    std::string bytes;
    ASSERT_TRUE(FromQ(QString::fromUtf8("€ Café"), bytes));
    EXPECT_EQ(bytes, "\x80 Caf\xe9");
    // A known value, to show that a failed FromQ leaves the caller's string as it was: the omega
    // has no place in Windows-1252.
    bytes = "kept";
    EXPECT_FALSE(FromQ(QString::fromUtf8("Ω"), bytes));
    EXPECT_EQ(bytes, "kept");
    CCp1252Validator validator;
    QString typed = QString::fromUtf8("Café");
    // The validator takes the position by reference, so it needs a variable.
    int pos = 0;
    EXPECT_EQ(validator.validate(typed, pos), QValidator::Acceptable);
    typed = QString::fromUtf8("CaΩ");
    // Invalid rather than Intermediate matters here: a line edit refuses input that is Invalid,
    // but would let an Intermediate text stand while typing goes on.
    EXPECT_EQ(validator.validate(typed, pos), QValidator::Invalid);
}

}  // namespace
