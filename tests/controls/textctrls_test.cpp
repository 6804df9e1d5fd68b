// Text controls on the page background: the group box's frame and caption, the transparent
// static's repaint, and the hyperlink labels.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controls/hyperlink.h"
#include "controls/transparentctrls.h"
#include "controls_fixture.h"
#include "support/wait_until.h"

namespace {

using testsupport::WaitUntil;

// A plain parent window in one colour.
std::unique_ptr<QWidget> Backdrop(QSize size, QColor color) {
    // The window has no parent, so the caller owns it, and with it any widgets later made as its
    // children.
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, color);
    window->setPalette(p);
    window->setAutoFillBackground(true);
    return window;
}

class GroupBoxTest : public testing::Test {
protected:
    void SetUp() override {
        window = Backdrop({240, 120}, QColor(3, 4, 5));
        box = new CTGroupBox({}, window.get());
        // The box starts at the window's origin, so pixel positions in a grab of the window are
        // also positions in the box.
        box->setGeometry(0, 0, 220, 100);
    }
    // The upper frame line runs through the middle of the caption's height, not along the box's
    // top edge.
    int TopLine() const { return QFontMetrics(box->font()).height() / 2; }
    // Colours are compared by name(), which gives "#rrggbb" and leaves the alpha value out.
    QString Shadow() const { return box->palette().color(QPalette::Dark).name(); }

    std::unique_ptr<QWidget> window;
    CTGroupBox* box = nullptr;
};

TEST_F(GroupBoxTest, EmptyCaptionDrawsAnUnbrokenFrame) {
    const QImage picture = window->grab().toImage();
    // Stops at column 218, one short of the box's last column.
    for (int x = 0; x < 219; ++x) ASSERT_EQ(picture.pixelColor(x, TopLine()).name(), Shadow()) << x;
    EXPECT_EQ(picture.pixelColor(0, 60).name(), Shadow());
    EXPECT_EQ(picture.pixelColor(110, 98).name(), Shadow());
    // The frame is a dark line with a light one beside it: at the bottom of the 100-pixel box the
    // dark line is row 98 and the light line row 99, the last.
    EXPECT_EQ(picture.pixelColor(110, 99).name(), box->palette().color(QPalette::Light).name());
}

TEST_F(GroupBoxTest, CaptionGapFollowsTheAlignment) {
    box->setTitle("Login");
    // Measured with a blank on both sides, although the title is set without them; the gap in the
    // frame is as wide as the padded text.
    const int cx = QFontMetrics(box->font()).horizontalAdvance(" Login ");
    // The gap keeps 10 pixels from the side it is aligned to. For a padded text 40 pixels wide in
    // the 220-pixel box it would start at 10, 90 or 170.
    const struct {
        Qt::Alignment alignment;
        int gapStart;
    } cases[] = {
        {Qt::AlignLeft, 10},
        {Qt::AlignHCenter, (220 - cx) / 2},
        {Qt::AlignRight, 220 - 10 - cx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gapStart);
        box->setAlignment(c.alignment);
        const QImage picture = window->grab().toImage();
        const int y = TopLine();
        // The first pixel after the gap, where the frame must already have resumed; the last empty
        // one is gapEnd - 1.
        const int gapEnd = c.gapStart + cx;
        // Frame right up to the gap and from its end on; the blanks of " Login " leave the
        // gap's first and last pixels empty.
        EXPECT_EQ(picture.pixelColor(c.gapStart - 1, y).name(), Shadow());
        EXPECT_EQ(picture.pixelColor(gapEnd, y).name(), Shadow());
        // "#030405" is the backdrop's colour (3, 4, 5) in hex, so these pixels show neither frame
        // nor text.
        for (const int x : {c.gapStart, c.gapStart + 1, gapEnd - 1, gapEnd - 2})
            EXPECT_EQ(picture.pixelColor(x, y).name(), "#030405") << x;
    }
}

TEST_F(GroupBoxTest, DisabledCaptionIsEmbossedNotAmber) {
    box->setTitle("Settings");
    box->setEnabled(false);
    const QImage picture = window->grab().toImage();
    const QFontMetrics metrics(box->font());
    // Covers the padded caption at its left-aligned place, 10 pixels in.
    const QRect caption(10, 0, metrics.horizontalAdvance(" Settings "), metrics.height() + 1);
    bool drawn = false;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Every pixel of the area is tested, as a single amber one would mean the enabled
            // colour was used.
            ASSERT_NE(pixel.name(), ctest::Hex(kAmberText)) << x << "," << y;
            // The two rows of the frame's upper line do not count, so only the caption's own
            // pixels can set this. Without the flag the test would also pass if no text were
            // painted at all.
            drawn = drawn || (pixel.name() != "#030405" && y != TopLine() && y != TopLine() + 1);
        }
    EXPECT_TRUE(drawn);
}

// The window's own screen content, as the backing store holds it: once it differs from the
// previous content (updates are flushed by the platform's update timer).
QImage OnScreenAfterChange(QWidget* window, const QImage& previous) {
    // Holds the latest grab. If the wait runs out, the failure is recorded and the unchanged
    // picture is still returned, so the test goes on.
    QImage now;
    EXPECT_TRUE(WaitUntil([&] {
        now = window->screen()->grabWindow(window->winId()).toImage();
        // A null previous image differs from any real grab, so the first call simply waits for a
        // picture.
        return now != previous;
    }));
    return now;
}

TEST(TransparentStaticTest, ShortTextLeavesNoTraceOfTheLongOne) {
    auto window = Backdrop({300, 60}, QColor(3, 4, 5));
    QPalette p = window->palette();
    // A pattern shows background that was painted shifted or not at all, which a flat colour could
    // hide. The largest values are 70 and 140, within the range of a colour channel.
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern.setPixelColor(x, y, QColor(10 * x, 20 * y, 100));
    p.setBrush(QPalette::Window, QBrush(pattern));
    window->setPalette(p);
    ctest::ShowActive(window.get());
    // Taken before the label exists, as the reference for what must be visible again later.
    const QImage background = OnScreenAfterChange(window.get(), QImage());
    auto* label = new CTranparentStatic("A rather long text of many words", window.get());
    label->setGeometry(10, 10, 280, 30);
    label->show();
    EXPECT_EQ(label->palette().color(QPalette::WindowText).name(), ctest::Hex(kAmberText));
    const QImage longText = OnScreenAfterChange(window.get(), background);
    label->setText("Hi");
    // Each stage passes in the picture before it, so the wait cannot end on content that has not
    // been updated yet.
    const QImage shortText = OnScreenAfterChange(window.get(), longText);
    // The label spans x 10 to 289. The first 50 pixels are left out because the short text is
    // drawn there; the rest must be pure background again.
    const QRect oldText(60, 10, 230, 30);
    // Without this check the next one would prove nothing if the long text had never reached this
    // area.
    EXPECT_NE(longText.copy(oldText), background.copy(oldText));  // the long text was there
    EXPECT_EQ(shortText.copy(oldText), background.copy(oldText));
}

class HyperlinkTest : public testing::Test {
protected:
    void SetUp() override {
        // Held by a raw pointer so that one test can delete it early; the labels are its children
        // and go with it.
        dialog = new QDialog;
        dialog->resize(300, 100);
        first = new QLabel("www.example.org", dialog);
        // The name by which the call below finds the label in the dialog. The second label has
        // none and is converted directly.
        first->setObjectName("link1");
        first->setGeometry(10, 10, 150, 20);
        second = new QLabel("Help", dialog);
        second->setGeometry(10, 50, 150, 20);
        link1 = MakeDlgItemHyperlink(dialog, "link1");
        link2 = MakeStaticHyperlink(second);
        ASSERT_NE(link1, nullptr);
        ASSERT_NE(link2, nullptr);
        ctest::ShowActive(dialog);
        // Both labels end before x 160, so the pointer starts outside them and neither link is
        // underlined.
        QTest::mouseMove(dialog, QPoint(250, 90));
    }
    // Deleting a null pointer does nothing, which the test that destroys the dialog itself depends
    // on.
    void TearDown() override { delete dialog; }

    QDialog* dialog = nullptr;
    QLabel* first = nullptr;
    QLabel* second = nullptr;
    // QPointer turns null when its object is destroyed, so a test can ask whether a link is gone
    // without touching freed memory.
    QPointer<CHyperlink> link1, link2;
};

TEST_F(HyperlinkTest, LooksLikeALink) {
    EXPECT_EQ(first->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(first->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(MakeStaticHyperlink(first), link1.data());  // converted once
    // A missing label or an unknown name gives a null result, not a failure.
    EXPECT_EQ(MakeStaticHyperlink(nullptr), nullptr);
    EXPECT_EQ(MakeDlgItemHyperlink(dialog, "none"), nullptr);
}

TEST_F(HyperlinkTest, HoverUnderlinesAndClicksReachTheParentApart) {
    QSignalSpy clicks1(link1.data(), &CHyperlink::Clicked);
    QSignalSpy clicks2(link2.data(), &CHyperlink::Clicked);
    QTest::mouseMove(first, QPoint(20, 10));
    EXPECT_TRUE(first->font().underline());
    EXPECT_FALSE(second->font().underline());
    // Moving onto bare dialog area is what ends the hover and takes the underline away.
    QTest::mouseMove(dialog, QPoint(250, 90));
    EXPECT_FALSE(first->font().underline());
    QTest::mouseMove(second, QPoint(20, 10));
    EXPECT_TRUE(second->font().underline());
    EXPECT_FALSE(first->font().underline());
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 10));
    // Each link has a spy of its own, so a click on one must leave the other's count alone.
    EXPECT_EQ(clicks1.count(), 0);
    EXPECT_EQ(clicks2.count(), 1);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks1.count(), 1);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    // One from the mouse and one from Return, which works like a click once the label has the
    // focus.
    EXPECT_EQ(clicks1.count(), 2);
}

TEST_F(HyperlinkTest, DestroyingTheDialogTakesTheLinksAlong) {
    delete dialog;
    // Keeps TearDown from deleting the dialog a second time.
    dialog = nullptr;
    EXPECT_TRUE(link1.isNull());
    EXPECT_TRUE(link2.isNull());
}

}  // namespace
