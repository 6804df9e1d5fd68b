// The skinned button over a test skin of four plainly coloured faces.
#include "controls/skinbutton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "controls_fixture.h"
#include "support/scripted_prompter.h"

namespace {

// The index is the face number that CurrentFace() returns: 0 normal, 1 hover or focus, 2 pressed,
// 3 disabled look.
const QColor kFaces[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
const QColor kMagenta(255, 0, 255);
// Differs from the faces, from magenta and from the black of the spare skin columns, so a pixel of
// this colour can only be the parent showing through.
const QColor kParent(1, 2, 3);

// Four faces of faceWidth x 12 (plus extra pixels at the right), each with a magenta corner.
std::string WriteSkin(const QTemporaryDir& dir, int faceWidth, int extra) {
    // The spare columns at the right stay black. With faces 30 wide and 3 extra the picture has
    // 123 columns, and 123 / 4 gives 30 with 3 left over.
    QImage skin(faceWidth * 4 + extra, 12, QImage::Format_RGB32);
    skin.fill(Qt::black);
    for (int face = 0; face < 4; ++face) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < faceWidth; ++x) skin.setPixelColor(face * faceWidth + x, y, kFaces[face]);
        // Set after the face is filled, which would otherwise paint over it.
        skin.setPixelColor(face * faceWidth, 0, kMagenta);
    }
    // The name depends on extra alone, so two skins with the same extra in one directory would
    // overwrite each other. PNG keeps the colours exact, which the comparisons by colour name rely
    // on.
    const QString path = dir.filePath(QStringLiteral("skin%1.png").arg(extra));
    skin.save(path);
    return path.toStdString();
}

class SkinButtonTest : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<QWidget>();
        window->resize(200, 80);
        QPalette p = window->palette();
        p.setColor(QPalette::Window, kParent);
        window->setPalette(p);
        window->setAutoFillBackground(true);
        // The window owns the button and the other widget as their parent; the raw pointers are
        // only for access.
        button = new CKbcButton(prompter, window.get());
        button->move(20, 20);
        button->SetControlId(1007);
        // A place to park the keyboard focus, since a focused button shows face 1.
        other = new QWidget(window.get());
        other->setGeometry(150, 50, 20, 20);
        other->setFocusPolicy(Qt::StrongFocus);
        ASSERT_TRUE(button->LoadBitmapsFromFile(WriteSkin(dir, 30, 3), MakeColorRef(255, 0, 255)));
        ctest::ShowActive(window.get());
        // The pointer goes well outside the button, which covers x 20 to 49 and y 20 to 31, and
        // the focus goes to the other widget. Each test thus starts on face 0.
        QTest::mouseMove(window.get(), QPoint(190, 5));
        other->setFocus();
    }

    // The colour in the middle of the button and at its transparent corner, seen in the window.
    QString Middle() const { return window->grab().toImage().pixelColor(20 + 15, 20 + 6).name(); }
    // The button lies at (20, 20), so this is the magenta pixel of whichever face is drawn. grab()
    // paints the window with its children, so the parent's colour appears here when that pixel is
    // left out.
    QString Corner() const { return window->grab().toImage().pixelColor(20, 20).name(); }

    QTemporaryDir dir;
    testsupport::CScriptedPrompter prompter;
    // Declared after the prompter, so the window and its button are destroyed before the prompter
    // the button was given.
    std::unique_ptr<QWidget> window;
    CKbcButton* button = nullptr;
    QWidget* other = nullptr;
};

TEST_F(SkinButtonTest, SizedToOneFaceEvenWhenTheSkinIsNotFourFacesWide) {
    // 123 pixels wide: faces of 30, the last 3 pixels never shown.
    EXPECT_EQ(button->size(), QSize(30, 12));
    EXPECT_EQ(button->sizeHint(), QSize(30, 12));
    EXPECT_EQ(Middle(), kFaces[0].name());
    EXPECT_EQ(Corner(), kParent.name());  // the transparent colour shows what lies below
}

TEST_F(SkinButtonTest, FaceFollowsTheState) {
    // leave must undo enter completely, because all cases share one button.
    const struct {
        const char* state;
        std::function<void(SkinButtonTest&)> enter, leave;
        int face;
    } cases[] = {
        {"normal", [](SkinButtonTest&) {}, [](SkinButtonTest&) {}, 0},
        {"hover", [](SkinButtonTest& t) { QTest::mouseMove(t.button, QPoint(10, 6)); },
         [](SkinButtonTest& t) { QTest::mouseMove(t.window.get(), QPoint(190, 5)); }, 1},
        {"focus", [](SkinButtonTest& t) { t.button->setFocus(); },
         [](SkinButtonTest& t) { t.other->setFocus(); }, 1},
        {"pressed", [](SkinButtonTest& t) { QTest::mousePress(t.button, Qt::LeftButton, {}, QPoint(10, 6)); },
         [](SkinButtonTest& t) {
             // After the release the pointer is still over the button, and the button may hold the
             // focus. Either one alone would show face 1, so both are moved away.
             QTest::mouseRelease(t.button, Qt::LeftButton, {}, QPoint(10, 6));
             t.other->setFocus();
             QTest::mouseMove(t.window.get(), QPoint(190, 5));
         },
         2},
        {"disabled look", [](SkinButtonTest& t) { t.button->SetDisabledLook(); },
         [](SkinButtonTest& t) { t.button->SetEnabledLook(); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        c.enter(*this);
        EXPECT_EQ(button->CurrentFace(), c.face);
        EXPECT_EQ(Middle(), kFaces[c.face].name());
        EXPECT_EQ(Corner(), kParent.name());
        c.leave(*this);
        // Catches a state that was not left before it can disturb the next case.
        EXPECT_EQ(button->CurrentFace(), 0);
    }
}

TEST_F(SkinButtonTest, DisabledLookIgnoresClicksButEnterStillReachesTheParent) {
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QSignalSpy keyClicks(button, &CKbcButton::ButtonKeyClick);
    // This is a look and not Qt's disabled state: the button still takes the focus and key presses
    // below, which a disabled widget would not get.
    button->SetDisabledLook();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 6));
    EXPECT_EQ(clicks.count(), 0);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(keyClicks.count(), 0);  // posted: it arrives from the event queue
    // Delivers the posted key click, which must not be counted before this.
    QCoreApplication::processEvents();
    ASSERT_EQ(keyClicks.count(), 1);
    // The signal carries the control id given in SetUp, then the key code of Enter.
    EXPECT_EQ(keyClicks[0][0].toInt(), 1007);
    EXPECT_EQ(keyClicks[0][1].toInt(), 13);
    EXPECT_EQ(clicks.count(), 0);  // never a default button's click
    button->SetEnabledLook();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 6));
    // Only the click made after the look was restored counts; the earlier one was swallowed, not
    // kept for later.
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(SkinButtonTest, MissingSkinResourceIsReported) {
    // SetUp has already loaded a good skin. The failed load does not keep it: the button shrinks
    // to nothing, and one message is recorded.
    EXPECT_FALSE(button->LoadBitmaps(64999, "IMAGE", 0));
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].caption, "CPicture Error");
    EXPECT_EQ(button->size(), QSize(0, 0));
}

}  // namespace
