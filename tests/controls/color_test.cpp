// The colour value against python3's colorsys, its names and hexadecimal text; the coloured
// combo's own painting.
#include "controls/color.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cstdio>
#include <sstream>

#include "controls/coloredctrls.h"
#include "controls_fixture.h"

namespace {

struct GridPoint {
    int r, g, b;
    double hue, luminance, saturation;
    int backR, backG, backB;
};

// colorsys over a grid of RGB values: HLS (hue in degrees) and the bytes of the way back,
// truncated as the colour value truncates them.
std::vector<GridPoint> PythonGrid() {
    const char* script =
        "import colorsys\n"
        "v=[0,1,2,51,100,127,128,129,200,254,255]\n"
        "for r in v:\n"
        " for g in v:\n"
        "  for b in v:\n"
        "   h,l,s=colorsys.rgb_to_hls(r/255,g/255,b/255)\n"
        "   R,G,B=[int(x*255) for x in colorsys.hls_to_rgb(h,l,s)]\n"
        "   print(r,g,b,h*360,l,s,R,G,B)\n";
    std::vector<GridPoint> grid;
    FILE* pipe = ::popen(("/usr/bin/python3 -c '" + std::string(script) + "'").c_str(), "r");
    if (pipe == nullptr) return grid;
    GridPoint p{};
    while (std::fscanf(pipe, "%d %d %d %lf %lf %lf %d %d %d", &p.r, &p.g, &p.b, &p.hue, &p.luminance,
                       &p.saturation, &p.backR, &p.backG, &p.backB) == 9)
        grid.push_back(p);
    ::pclose(pipe);
    return grid;
}

TEST(ColorTest, HlsBothWaysMatchColorsys) {
    const std::vector<GridPoint> grid = PythonGrid();
    ASSERT_EQ(grid.size(), 11u * 11u * 11u);
    for (const GridPoint& p : grid) {
        SCOPED_TRACE(testing::Message() << "rgb " << p.r << "," << p.g << "," << p.b);
        const CColor color(MakeColorRef(p.r, p.g, p.b));
        EXPECT_NEAR(color.GetHue(), p.hue, 1e-3);
        EXPECT_NEAR(color.GetLuminance(), p.luminance, 1e-6);
        EXPECT_NEAR(color.GetSaturation(), p.saturation, 1e-6);
        const CColor back(color.GetHue(), color.GetLuminance(), color.GetSaturation());
        // Truncation meets float rounding at whole numbers: one unit either way.
        EXPECT_NEAR(back.GetRed(), p.backR, 1);
        EXPECT_NEAR(back.GetGreen(), p.backG, 1);
        EXPECT_NEAR(back.GetBlue(), p.backB, 1);
    }
}

TEST(ColorTest, TextForms) {
    const struct {
        COLORREF value;
        const char* text;
    } cases[] = {
        {0x00FFFF00, "cyan"},     // the later of "aqua" and "cyan"
        {0x00FF00FF, "magenta"},  // the later of "fuchsia" and "magenta"
        {0x00808080, "grey"},
        {0x00E16941, "royalblue"},
        {MakeColorRef(1, 2, 3), "#010203"},
        {MakeColorRef(255, 254, 253), "#FFFEFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(CColor(c.value).ToText(), c.text);
}

// Every name of the table has the value the CSS/X11 list gives it (Qt knows the same list).
TEST(ColorTest, NamedTableMatchesTheCssList) {
    ASSERT_GT(CColor::NamedColorCount(), 139);
    for (int i = 0; i < CColor::NamedColorCount(); ++i) {
        const QColor css = QColor::fromString(QLatin1String(CColor::NamedColorName(i)));
        ASSERT_TRUE(css.isValid()) << CColor::NamedColorName(i);
        EXPECT_EQ(CColor::FromIndex(i).GetRGB(), ToColorRef(css)) << CColor::NamedColorName(i);
        if (i > 0) {
            EXPECT_LT(std::string(CColor::NamedColorName(i - 1)), CColor::NamedColorName(i));
        }
    }
}

TEST(ColorTest, FromHexText) {
    const struct {
        const char* text;
        bool ok;
        COLORREF value;
    } cases[] = {
        {"0a0B0c", true, MakeColorRef(10, 11, 12)},
        {"FFFFFF", true, 0xFFFFFF},
        {"12345", false, 0},    // too short
        {"12G456", false, 0},   // not hexadecimal
        {"#102030", false, 0},  // no '#'
        {"red", false, 0},      // names are not read
    };
    for (const auto& c : cases) {
        CColor color(MakeColorRef(9, 9, 9));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(color.FromHexText(c.text), c.ok) << c.text;
        EXPECT_EQ(color.GetRGB(), c.value) << c.text;
    }
}

TEST(ColorTest, GreyStaysGreyWhenItsLuminanceIsSet) {
    for (const COLORREF grey : {0x00000000u, 0x00808080u, 0x00C0C0C0u}) {
        CColor color(grey);
        color.SetLuminance(0.3f);
        EXPECT_EQ(color.GetSaturation(), 0.0f);
        EXPECT_EQ(color.GetRed(), color.GetGreen());
        EXPECT_EQ(color.GetGreen(), color.GetBlue());
        EXPECT_EQ(color.GetRed(), 76);  // 0.3 x 255, truncated
    }
}

TEST(ColorTest, SettersConvertLazily) {
    CColor color(MakeColorRef(255, 0, 0));
    color.SetHue(120.0f);  // red -> green, same luminance and saturation
    EXPECT_EQ(color.GetRGB(), MakeColorRef(0, 255, 0));
    color.SetBlue(255);
    EXPECT_NEAR(color.GetHue(), 180.0f, 1e-4);
}

class ColoredComboTest : public testing::Test {
protected:
    void SetUp() override {
        combo.resize(160, 26);
        combo.addItems({"Admin", "User"});
        combo.SetBkColor(MakeColorRef(255, 255, 200));
        combo.SetTextColor(MakeColorRef(200, 0, 0));
    }
    CColoredCombo combo;
};

TEST_F(ColoredComboTest, PaintsFillArrowAndFrameInItsColours) {
    const QImage picture = combo.grab().toImage();
    const QRect button = combo.ButtonRect();
    // The fill inside the frame, between the edit and the button.
    EXPECT_EQ(picture.pixelColor(button.left() - 1, 2).name(), ctest::Hex(MakeColorRef(255, 255, 200)));
    // The arrow's first, widest line in the text colour.
    const int top = button.top() + (button.height() - 4) / 2;
    EXPECT_EQ(picture.pixelColor(button.left() + button.width() / 2, top).name(),
              ctest::Hex(MakeColorRef(200, 0, 0)));
    // Outer frame: white at the bottom and right.
    EXPECT_EQ(picture.pixelColor(combo.width() - 1, combo.height() / 2).name(), QColor(Qt::white).name());
    // Raised button: white on its inner top-left line.
    EXPECT_EQ(picture.pixelColor(button.left() + 1, button.top() + 4).name(), QColor(Qt::white).name());
}

TEST_F(ColoredComboTest, FlatButtonFrameWhilePressed) {
    ctest::ShowActive(&combo);
    const QRect button = combo.ButtonRect();
    QTest::mousePress(&combo, Qt::LeftButton, {}, button.center());
    const QImage pressed = combo.grab().toImage();
    combo.hidePopup();
    QTest::mouseRelease(&combo, Qt::LeftButton, {}, button.center());  // QTest keeps the button state
    const QString shadow = combo.palette().color(QPalette::Dark).name();
    EXPECT_EQ(pressed.pixelColor(button.left(), button.center().y()).name(), shadow);
    EXPECT_EQ(pressed.pixelColor(button.left() + 1, button.top() + 4).name(),
              ctest::Hex(MakeColorRef(255, 255, 200)));
    // The next paint is raised again.
    EXPECT_EQ(ctest::PixelAt(&combo, button.left() + 1, button.top() + 4), QColor(Qt::white).name());
}

TEST_F(ColoredComboTest, BackgroundReachesTheEditPart) {
    ASSERT_NE(combo.Edit(), nullptr);
    EXPECT_EQ(combo.lineEdit(), combo.Edit());
    EXPECT_TRUE(combo.Edit()->isReadOnly());
    combo.SetBkColor(MakeColorRef(10, 20, 30));
    EXPECT_EQ(combo.Edit()->GetBkColor(), MakeColorRef(10, 20, 30));
    EXPECT_EQ(combo.Edit()->palette().color(QPalette::Base).name(), ctest::Hex(MakeColorRef(10, 20, 30)));
    EXPECT_EQ(combo.Edit()->palette().color(QPalette::Text).name(), ctest::Hex(MakeColorRef(200, 0, 0)));
}

}  // namespace
