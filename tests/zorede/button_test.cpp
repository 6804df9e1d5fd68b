// The icon button: colour settings, derived icons, hover rules and the check-box mark.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "report/zorede/reportbutton.h"

using Zorede::CReportButton;

namespace {

struct ColorCase {
    QColor start;
    int shift;
    int result;
    QColor expected;
};

TEST(ReportButton, OffsetColorKeepsEveryChannelInRange) {
    const ColorCase cases[] = {
        {QColor(100, 150, 224), 30, CReportButton::BTNST_OK, QColor(130, 180, 254)},
        {QColor(100, 200, 236), 30, CReportButton::BTNST_OK, QColor(119, 219, 255)},  // capped at 19
        {QColor(255, 0, 0), 30, CReportButton::BTNST_OK, QColor(255, 0, 0)},
        {QColor(20, 40, 60), -30, CReportButton::BTNST_OK, QColor(0, 20, 40)},  // capped at -20
        {QColor(20, 40, 60), 256, CReportButton::BTNST_BADPARAM, QColor(20, 40, 60)},
        {QColor(20, 40, 60), -256, CReportButton::BTNST_BADPARAM, QColor(20, 40, 60)},
    };
    for (const ColorCase& c : cases) {
        CReportButton button;
        ASSERT_EQ(button.SetColor(CReportButton::BTNST_COLOR_BK_IN, c.start), CReportButton::BTNST_OK);
        EXPECT_EQ(button.OffsetColor(CReportButton::BTNST_COLOR_BK_IN, c.shift), c.result) << c.shift;
        QColor now;
        button.GetColor(CReportButton::BTNST_COLOR_BK_IN, now);
        EXPECT_EQ(now, c.expected) << c.start.name().toStdString() << " " << c.shift;
    }
}

TEST(ReportButton, RefusedSettingsKeepTheOldValue) {
    CReportButton button;
    EXPECT_EQ(button.SetColor(6, Qt::red), CReportButton::BTNST_INVALIDINDEX);
    EXPECT_EQ(button.OffsetColor(6, 10), CReportButton::BTNST_INVALIDINDEX);
    ASSERT_EQ(button.SetAlign(CReportButton::ST_ALIGN_HORIZ_RIGHT), CReportButton::BTNST_OK);
    EXPECT_EQ(button.SetAlign(4), CReportButton::BTNST_INVALIDALIGN);
    EXPECT_EQ(button.GetAlign(), CReportButton::ST_ALIGN_HORIZ_RIGHT);
    EXPECT_EQ(button.SetAlign(3), CReportButton::BTNST_OK);
    EXPECT_EQ(button.SetPressStyle(2), CReportButton::BTNST_INVALIDPRESSEDSTYLE);
    EXPECT_EQ(button.SetIcon(":/no/such/icon.png"), CReportButton::BTNST_INVALIDRESOURCE);
}

TEST(ReportButton, DefaultColorsFollowTheDesktop) {
    CReportButton button;
    button.SetColor(CReportButton::BTNST_COLOR_FG_FOCUS, Qt::red);
    button.SetDefaultColors();
    for (int i = 0; i < CReportButton::BTNST_MAX_COLORS; ++i) {
        QColor c;
        button.GetColor(i, c);
        EXPECT_EQ(c, button.palette().color(i % 2 == 0 ? QPalette::Button : QPalette::ButtonText)) << i;
    }
}

TEST(ReportButton, GreyAndDarkIconsLeaveBlackAlone) {
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0, 0, 0, 255));
    source.setPixel(1, 0, qRgba(200, 100, 40, 255));
    source.setPixel(2, 0, qRgba(255, 255, 255, 128));
    const QImage grey = CReportButton::MakeGray(source);
    const QImage dark = CReportButton::MakeDarker(source);
    const int g = static_cast<int>(0.299 * 200 + 0.587 * 100 + 0.114 * 40);  // 123
    EXPECT_EQ(grey.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(grey.pixel(1, 0), qRgba(g, g, g, 255));
    EXPECT_EQ(qAlpha(grey.pixel(2, 0)), 128);
    EXPECT_EQ(dark.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(dark.pixel(1, 0), qRgba(150, 75, 30, 255));
    EXPECT_EQ(qAlpha(dark.pixel(2, 0)), 128);
}

// Where the icon lands in a painted button: by the alignment, moved by the press offset while
// pressed (never on a check-box button); and which face colour is filled.
TEST(ReportButton, PaintsTheIconByAlignmentAndPress) {
    QTemporaryDir dir;
    const QString iconFile = dir.filePath("icon.png");
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(iconFile));
    const QColor normal(10, 20, 30), hover(40, 50, 60);

    struct Case {
        const char* what;
        int align;
        int pressStyle;
        bool checkBox;
        bool down;
        QPoint topLeft;  // of the icon in a 120 x 30 button
    };
    const Case cases[] = {
        {"left of the text", CReportButton::ST_ALIGN_HORIZ, 0, false, false, {3, 11}},
        {"right of the text", CReportButton::ST_ALIGN_HORIZ_RIGHT, 0, false, false, {109, 11}},
        {"above the text", CReportButton::ST_ALIGN_VERT, 0, false, false, {56, 3}},
        {"pressed", CReportButton::ST_ALIGN_HORIZ, 0, false, true, {4, 12}},
        {"pressed, second style", CReportButton::ST_ALIGN_HORIZ, 1, false, true, {3, 13}},
        {"pressed check box", CReportButton::ST_ALIGN_HORIZ, 0, true, true, {3, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CReportButton button("Go");
        button.resize(120, 30);
        ASSERT_EQ(button.SetIcon(iconFile), CReportButton::BTNST_OK);
        button.SetAlign(c.align);
        button.SetPressStyle(c.pressStyle);
        button.SetCheckBox(c.checkBox);
        button.SetColor(CReportButton::BTNST_COLOR_BK_OUT, normal);
        button.SetColor(CReportButton::BTNST_COLOR_BK_FOCUS, normal);
        button.SetColor(CReportButton::BTNST_COLOR_BK_IN, hover);
        button.setDown(c.down);
        const QImage picture = button.grab().toImage();
        QRect icon;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == QColor(255, 0, 0)) icon |= QRect(x, y, 1, 1);
        EXPECT_EQ(icon, QRect(c.topLeft, QSize(8, 8)));
        // The face: the hover colour while pressed, the normal one otherwise.
        EXPECT_EQ(picture.pixelColor(100, 26), c.down ? hover : normal);
    }
}

// A button on a shown window, moved over by the mouse.
class ButtonHover : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 100);
        button = new CReportButton("Make Report", &window);
        button->setGeometry(10, 10, 120, 30);
        window.show();
    }
    void Move(QPoint at, Qt::MouseButtons held) {
        QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &move);
    }
    QWidget window;
    CReportButton* button = nullptr;
};

TEST_F(ButtonHover, FlatButtonLightsUpAndGoesOutWhenLeft) {
    Move({5, 5}, Qt::NoButton);
    EXPECT_TRUE(button->IsHovering());
    Move({500, 5}, Qt::NoButton);
    EXPECT_FALSE(button->IsHovering());
    Move({5, 5}, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsHovering());
}

TEST_F(ButtonHover, NoHoverOnRaisedButtonsOrWhileHeld) {
    button->SetFlat(false);
    Move({5, 5}, Qt::NoButton);
    EXPECT_FALSE(button->IsHovering());

    button->SetFlat(true);
    Move({5, 5}, Qt::LeftButton);
    EXPECT_FALSE(button->IsHovering());
    // Already lit: holding the button keeps the hover.
    Move({5, 5}, Qt::NoButton);
    Move({6, 6}, Qt::LeftButton);
    EXPECT_TRUE(button->IsHovering());
}

TEST_F(ButtonHover, DisablingEndsTheHoverAndMovesTheFocusOn) {
    auto* next = new CReportButton("Next", &window);
    next->setGeometry(10, 50, 120, 30);
    next->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    Move({5, 5}, Qt::NoButton);
    ASSERT_TRUE(button->IsHovering());
    button->setEnabled(false);
    EXPECT_FALSE(button->IsHovering());
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(ButtonHover, CheckBoxClickTogglesAndStillReachesTheDialog) {
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    button->SetCheck(1);
    EXPECT_EQ(button->GetCheck(), 0);  // not a check box: no mark
    button->SetCheckBox(true);
    for (int value : {1, 2}) {
        button->SetCheck(value);
        EXPECT_EQ(button->GetCheck(), 1) << value;
    }
    button->SetCheck(3);
    EXPECT_EQ(button->GetCheck(), 0);
    button->click();
    EXPECT_EQ(button->GetCheck(), 1);
    button->click();
    EXPECT_EQ(button->GetCheck(), 0);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
