// The icon button: clicks, capture loss, keys, border table, layout of icon and caption, the
// disabled icon and the face bitmaps, all read from its own painting.
#include "controls/iconbutton.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "controls_fixture.h"

namespace {

// The four colours differ from one another and from the red icon, so a single pixel tells which of
// them was painted.
constexpr COLORREF kFace = MakeColorRef(40, 90, 200);
constexpr COLORREF kLight = MakeColorRef(230, 240, 250);
constexpr COLORREF kDark = MakeColorRef(10, 20, 30);
constexpr COLORREF kCheckedFace = MakeColorRef(250, 200, 0);

// The default size of 16 enters the pixel positions that the layout tests expect.
QImage SolidIcon(QColor color, int size = 16) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(color);
    return icon;
}

// The members are public because the case functions in the click test reach them through a
// reference to this class, which protected members would not allow from the derived test class.
class IconButtonTest : public testing::Test {
public:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 120);
        // The line edit is there to take the keyboard focus away from the button.
        edit = new QLineEdit(window.get());
        edit->setGeometry(200, 80, 80, 24);
        button = new CIconButton;
        ASSERT_TRUE(button->Create(SolidIcon(Qt::red), QRect(10, 10, 100, 40), window.get(), 1042));
        button->SetFaceColors(kFace, kLight, kDark);
        button->SetSecondFaceColor(kCheckedFace);
        button->setText("Badges");
        // Focus changes take effect only in an active window, and several tests depend on them.
        ctest::ShowActive(window.get());
        QTest::mouseMove(window.get(), QPoint(290, 10));  // the mouse starts away from the button
    }

    QPoint Centre() const { return button->rect().center(); }

    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    CIconButton* button = nullptr;
};

TEST_F(IconButtonTest, ClickOnlyOnReleaseInsideAfterPressInside) {
    const struct {
        const char* name;
        std::function<void(IconButtonTest&)> act;
        int clicks;
    } cases[] = {
        {"press and release inside",
         [](IconButtonTest& t) {
             QTest::mousePress(t.button, Qt::LeftButton, {}, t.Centre());
             QTest::mouseRelease(t.button, Qt::LeftButton, {}, t.Centre());
         },
         1},
        {"release outside",
         [](IconButtonTest& t) {
             QTest::mousePress(t.button, Qt::LeftButton, {}, t.Centre());
             // The button is 100 by 40, so x 150 lies outside it.
             QTest::mouseRelease(t.button, Qt::LeftButton, {}, QPoint(150, 5));
         },
         0},
        {"capture lost, then release inside",
         [](IconButtonTest& t) {
             QTest::mousePress(t.button, Qt::LeftButton, {}, t.Centre());
             EXPECT_TRUE(t.button->IsPressed());
             // Moving the focus to the edit stands for the lost capture. The button must come up
             // at once, and the later release, though inside, must not count as a click.
             t.edit->setFocus();
             EXPECT_FALSE(t.button->IsPressed());
             QTest::mouseRelease(t.button, Qt::LeftButton, {}, t.Centre());
         },
         0},
        {"space and enter",
         [](IconButtonTest& t) {
             t.button->setFocus();
             // A plain QAbstractButton clicks on Space; this button is expected to click on
             // neither key.
             QTest::keyClick(t.button, Qt::Key_Space);
             QTest::keyClick(t.button, Qt::Key_Return);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case starts its count at 0. The button itself is shared, so each case
        // must also leave it released, which the checks after the count confirm.
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        c.act(*this);
        EXPECT_EQ(clicks.count(), c.clicks);
        EXPECT_FALSE(button->IsPressed());
        EXPECT_FALSE(button->isDown());
    }
}

// The border colours (top-left, bottom-right) for every row of the border rules.
TEST_F(IconButtonTest, BorderTable) {
    const struct {
        bool pressed, hover, flat, checked;
        COLORREF topLeft, bottomRight;
    } rows[] = {
        {false, false, false, false, kFace, kFace}, {false, false, false, true, kDark, kLight},
        {false, true, false, true, kDark, kDark},   {false, false, true, true, kDark, kDark},
        {false, true, false, false, kLight, kDark}, {false, false, true, false, kLight, kDark},
        {true, true, false, true, kLight, kLight},  {true, true, false, false, kDark, kLight},
        {true, false, false, true, kFace, kFace},   {true, false, false, false, kLight, kDark},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "pressed " << r.pressed << " hover " << r.hover << " flat "
                                        << r.flat << " checked " << r.checked);
        button->m_flat = r.flat;
        button->SetCheck(r.checked);
        // A press has to begin inside, so the pointer is moved onto the button for the pressed
        // rows as well, even for those that end without hover.
        if (r.pressed || r.hover) QTest::mouseMove(button, Centre());
        if (r.pressed) QTest::mousePress(button, Qt::LeftButton, {}, Centre());
        // Pressed without hover is reached by dragging out: (150, 60) is outside the button of 100
        // by 40 while the left button is still held.
        if (r.pressed && !r.hover) QTest::mouseMove(button, QPoint(150, 60));
        ASSERT_EQ(button->IsPressed(), r.pressed);
        ASSERT_EQ(button->IsHover(), r.hover);
        const QImage picture = button->grab().toImage();
        const int w = picture.width(), h = picture.height();
        // The edges are read at their middles because the four corner pixels belong to neither
        // border colour; they show the face, as the loop below checks.
        EXPECT_EQ(picture.pixelColor(w / 2, 0).name(), ctest::Hex(r.topLeft));
        EXPECT_EQ(picture.pixelColor(0, h / 2).name(), ctest::Hex(r.topLeft));
        EXPECT_EQ(picture.pixelColor(w / 2, h - 1).name(), ctest::Hex(r.bottomRight));
        EXPECT_EQ(picture.pixelColor(w - 1, h / 2).name(), ctest::Hex(r.bottomRight));
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(picture.pixelColor(corner).name(), ctest::Hex(kFace));
        // Releasing outside ends the press without a click, and moving the pointer away afterwards
        // ends the hover, so the next row starts from a button at rest.
        if (r.pressed) QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 60));
        QTest::mouseMove(window.get(), QPoint(290, 10));
    }
}

TEST_F(IconButtonTest, NarrowButtonHidesCaptionAndCentresIcon) {
    // Wide: icon at the margin (client left 1 + margin 2); narrow (client 30 <= 16 + 15): centred.
    QImage picture = button->grab().toImage();
    EXPECT_EQ(picture.pixelColor(3, 20).name(), QColor(Qt::red).name());
    EXPECT_EQ(picture.pixelColor(2, 20).name(), ctest::Hex(kFace));
    // A width of 32 leaves a client width of 30. The icon takes 16 of it, half of the remaining 14
    // is 7, and with the border pixel the icon starts at 8 and covers 8 to 23.
    button->resize(32, 40);
    picture = button->grab().toImage();
    EXPECT_EQ(picture.pixelColor(7, 20).name(), ctest::Hex(kFace));
    EXPECT_EQ(picture.pixelColor(8, 20).name(), QColor(Qt::red).name());
    EXPECT_EQ(picture.pixelColor(23, 20).name(), QColor(Qt::red).name());
    EXPECT_EQ(picture.pixelColor(24, 20).name(), ctest::Hex(kFace));
}

TEST_F(IconButtonTest, CheckedFillAndShiftedIcon) {
    // The narrow size centres the icon at x 8 while unchecked. Checking moves it one pixel to the
    // right, so x 8 shows the checked fill and the icon begins at 9.
    button->resize(32, 40);
    button->SetCheck(true);
    const QImage picture = button->grab().toImage();
    EXPECT_EQ(picture.pixelColor(5, 5).name(), ctest::Hex(kCheckedFace));
    EXPECT_EQ(picture.pixelColor(8, 20).name(), ctest::Hex(kCheckedFace));
    EXPECT_EQ(picture.pixelColor(9, 20).name(), QColor(Qt::red).name());
}

// While it holds the keyboard focus the button draws a dotted frame of black and white two
// pixels inside its edge; without the focus the face shows there.
TEST_F(IconButtonTest, FocusMark) {
    button->setFocusPolicy(Qt::StrongFocus);
    edit->setFocus();
    QImage picture = button->grab().toImage();
    EXPECT_EQ(picture.pixelColor(2, 2).name(), ctest::Hex(kFace));
    EXPECT_EQ(picture.pixelColor(3, 2).name(), ctest::Hex(kFace));
    button->setFocus(Qt::TabFocusReason);
    picture = button->grab().toImage();
    const QColor marks[] = {picture.pixelColor(2, 2), picture.pixelColor(3, 2)};
    for (const QColor& mark : marks)
        EXPECT_TRUE(mark == Qt::black || mark == Qt::white) << mark.name().toStdString();
    EXPECT_NE(marks[0], marks[1]);  // dotted
    // The right side of the frame: the last column is 99, so two pixels inside it is 97.
    EXPECT_TRUE(picture.pixelColor(97, 20) == Qt::black || picture.pixelColor(97, 20) == Qt::white);
}

TEST_F(IconButtonTest, DisabledButtonShowsTheRecolouredIconAtOnce) {
    // The luminance is the mean of the largest and smallest channel: (200 + 60) / 2 is 130, and
    // 130 / 255 gives 0.5098. The two special pixels set next test the extremes, black with
    // luminance 0 and a fully transparent one.
    QImage icon = SolidIcon(QColor(200, 60, 60));
    icon.setPixelColor(0, 0, Qt::black);
    icon.setPixelColor(1, 0, QColor(200, 60, 60, 0));
    ASSERT_TRUE(button->SetIcon(icon));
    button->setEnabled(false);
    // The pixel read below is five in from the icon's corner at (3, 12), clear of the two special
    // pixels in the icon's first line.
    const QImage picture = button->grab().toImage();
    // Hue 221.25 and saturation 0.667 of the face, luminance 0.5098 of the pixel (colorsys).
    EXPECT_EQ(picture.pixelColor(3 + 5, 12 + 5).name(), QColor(46, 98, 213).name());
    // Black has no luminance, so it stays black whatever the face's hue, and the transparent pixel
    // must remain transparent.
    const QImage disabled = button->GetDisabledIcon();
    EXPECT_EQ(disabled.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(disabled.pixelColor(1, 0).alpha(), 0);
}

TEST_F(IconButtonTest, FaceBitmapsOnlyWhenSet) {
    // Without a caption the icon is centred even in the wide button: (98 - 16) / 2 + 1 is 42, so
    // it covers x 42 to 57 and the pixel at 50 is red. With the caption it would sit at the left
    // margin.
    button->setText({});
    QImage picture = button->grab().toImage();
    EXPECT_EQ(picture.pixelColor(4, 4).name(), ctest::Hex(kFace));
    EXPECT_EQ(picture.pixelColor(50, 20).name(), QColor(Qt::red).name());
    button->m_faceBitmap = 180;
    picture = button->grab().toImage();
    // Only a change of the face is asked for, not what the bitmap looks like.
    EXPECT_NE(picture.pixelColor(4, 4).name(), ctest::Hex(kFace));
    EXPECT_EQ(picture.pixelColor(50, 20).name(), QColor(Qt::red).name());  // the icon over the face
}

TEST_F(IconButtonTest, HollowFaceFillsNothing) {
    button->SetFaceColors(kHollowColor, kHollowColor, kHollowColor);
    QWidget parent;
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, QColor(1, 2, 3));
    parent.setPalette(p);
    parent.setAutoFillBackground(true);
    parent.resize(120, 60);
    button->setParent(&parent);
    button->move(0, 0);
    // setParent hides a widget, so the button has to be shown again under its new parent.
    button->show();
    // The picture is taken of the parent, so that what lies behind the hollow button is part of
    // it.
    EXPECT_EQ(parent.grab().toImage().pixelColor(4, 4).name(), QColor(1, 2, 3).name());
    // A QWidget deletes its children when it is destroyed. The button goes back to the fixture's
    // window before the local parent ends, so that it is not deleted with it.
    button->setParent(window.get());
}

TEST(IconButtonCreate, FailsWithoutIconOrParent) {
    QWidget parent;
    // Declared after the parent and therefore destroyed first, which takes it out of the parent's
    // children; the parent would otherwise try to delete an object on the stack.
    CIconButton button;
    EXPECT_FALSE(button.Create(QImage(), QRect(0, 0, 40, 20), &parent, 1));
    EXPECT_FALSE(button.Create(SolidIcon(Qt::red), QRect(0, 0, 40, 20), nullptr, 1));
    // The same object is used again, so a failed Create must leave it able to be created later.
    EXPECT_TRUE(button.Create(SolidIcon(Qt::red), QRect(0, 0, 40, 20), &parent, 1));
    EXPECT_EQ(button.ControlId(), 1);
    EXPECT_EQ(button.GetIcon().size(), QSize(16, 16));
}

}  // namespace
