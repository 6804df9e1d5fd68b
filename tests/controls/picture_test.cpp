// The picture holder over small files of each format, its errors through the prompter; the font
// description; painting through a buffer.
#include "controls/picture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <random>

#include "controls/bufferdc.h"
#include "controls/vbfont.h"
#include "controls_fixture.h"
#include "support/scripted_prompter.h"

namespace {

// A 5 x 3 GIF of four colours (red first), written by hand: Qt cannot write GIF.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x05, 0x00, 0x03, 0x00, 0x81, 0x00,
                              0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff,
                              0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x02,
                              0x09, 0x44, 0xa8, 0x11, 0xa1, 0x46, 0x84, 0x1a, 0x11, 0xaa, 0x00, 0x3b};

// A placeable Windows metafile: its header and an end record.
const unsigned char kWmf[] = {0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00,
                              0x64, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x39, 0x4e, 0x01, 0x00,
                              0x09, 0x00, 0x00, 0x03, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};

class PictureTest : public testing::Test {
protected:
    // The file is closed when the local QFile goes out of scope, so the bytes are on disk before
    // the caller loads the returned path.
    std::string Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName().toStdString();
    }
    // The image is red all over, which lets the tests recognise it by one pixel whatever its size
    // or format.
    std::string WriteImage(const QString& name, const char* format, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path.toStdString();
    }

    QTemporaryDir dir;
    testsupport::CScriptedPrompter prompter;
    // Declared after the prompter because it reports its errors there: members are destroyed in
    // reverse order, so the prompter outlives the picture.
    CPicture picture{prompter};
};

// The table's initialisers write all five files before the first load. The sizes differ from row
// to row, so a picture left over from the row before would fail the size check.
TEST_F(PictureTest, EachFormatLoadsWithItsPixelSize) {
    const struct {
        std::string path;
        QSize size;
    } cases[] = {
        {WriteImage("a.bmp", "BMP", {7, 4}), {7, 4}},
        {WriteImage("a.png", "PNG", {9, 2}), {9, 2}},
        {WriteImage("a.jpg", "JPEG", {11, 6}), {11, 6}},
        {WriteImage("a.ico", "ICO", {16, 16}), {16, 16}},
        {Write("a.gif", QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif)), {5, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(picture.LoadFromFile(c.path));
        EXPECT_EQ(QSize(picture.GetWidth(), picture.GetHeight()), c.size);
        const QColor first = picture.Image().pixelColor(0, 0);  // red, give or take JPEG's loss
        EXPECT_GT(first.red(), 240);
        EXPECT_LT(first.green() + first.blue(), 16);
    }
    // Five successful loads must not have opened a single box.
    EXPECT_TRUE(prompter.Calls().empty());
    ASSERT_TRUE(picture.LoadFromBuffer(kGif, sizeof kGif));
    EXPECT_EQ(picture.GetWidth(), 5);
}

// However a load fails, it returns false, drops the picture held before and opens exactly one
// error box.
TEST_F(PictureTest, FailuresAreShownUnderCPictureErrorAndLeaveNoPicture) {
    // The fixed seed gives the same 2000 bytes on every run, so a failure can be repeated.
    std::mt19937 random(17);
    QByteArray noise(2000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const struct {
        const char* name;
        // Takes the picture as an argument, so the rows can call different loaders through one
        // type.
        std::function<bool(CPicture&)> load;
        std::string text;
    } cases[] = {
        {"missing resource", [](CPicture& p) { return p.LoadFromResource(64999, "IMAGE"); },
         "FindResource() Failed\t"},
        {"metafile", [&](CPicture& p) { return p.LoadFromBuffer(kWmf, sizeof kWmf); },
         "IPicture interface is not supported\t"},
        {"random bytes",
         [&](CPicture& p) {
             return p.LoadFromBuffer(reinterpret_cast<const unsigned char*>(noise.constData()), noise.size());
         },
         "IPicture interface is not supported\t"},
        {"empty buffer", [](CPicture& p) { return p.LoadFromBuffer(nullptr, 0); },
         "IPicture interface is not supported\t"},
        {"missing file", [&](CPicture& p) { return p.LoadFromFile(dir.filePath("none.png").toStdString()); },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good picture goes in first; without it, IsLoaded would be false anyway and would not
        // show that the failure removed anything.
        ASSERT_TRUE(picture.LoadFromBuffer(kGif, sizeof kGif));
        // Drops the calls of the row before, so the count of 1 belongs to this load alone.
        prompter.Clear();
        EXPECT_FALSE(c.load(picture));
        EXPECT_FALSE(picture.IsLoaded());
        EXPECT_EQ(picture.GetWidth(), 0);
        // Must be an assertion that stops the test, because the next lines read element 0.
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].caption, "CPicture Error");
        EXPECT_EQ(prompter.Calls()[0].text, c.text);
        EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
    }
}

TEST_F(PictureTest, ResourcesAndShow) {
    QImage target(40, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Nothing is loaded yet, so Show has to return false even with a working painter; further down
    // it does the same with a picture but no painter.
    EXPECT_FALSE(picture.Show(&painter, 0, 0, 40, 20));
    ASSERT_TRUE(picture.LoadFromResource(3019, "ICON"));
    EXPECT_EQ(QSize(picture.GetWidth(), picture.GetHeight()), QSize(16, 16));
    ASSERT_TRUE(picture.LoadFromFile(WriteImage("b.png", "PNG", {2, 2})));
    EXPECT_FALSE(picture.Show(nullptr, 0, 0, 40, 20));
    // The last two numbers are the right and bottom edges, not a width and height, and lie outside
    // the drawn area. Columns 10 to 29 and rows 5 to 14 turn red, so pixel (29, 14) is red and
    // (30, 14) is still white.
    EXPECT_TRUE(picture.Show(&painter, 10, 5, 30, 15));  // stretched over the rectangle
    // The painter must finish with the image before its pixels are read.
    painter.end();
    EXPECT_EQ(target.pixelColor(10, 5).name(), QColor(Qt::red).name());
    EXPECT_EQ(target.pixelColor(29, 14).name(), QColor(Qt::red).name());
    EXPECT_EQ(target.pixelColor(30, 14).name(), QColor(Qt::white).name());
}

// The size loses its fraction before the height is worked out. 10 x 120 / 72 is 16.67, rounded to
// 17; an untruncated 10.5 would give 17.5 and round to 18. Both descriptions must therefore yield
// equal fonts.
TEST(VBFontTest, SizeIsTruncatedAndHeightFollowsTheDpi) {
    QImage device(10, 10, QImage::Format_RGB32);
    // QImage keeps its resolution in dots per metre, and an inch is 0.0254 m, so 120 dpi is stored
    // as 4724.
    device.setDotsPerMeterY(qRound(120 / 0.0254));  // 120 dpi
    CVBFont tenAndHalf, ten;
    for (CVBFont* font : {&tenAndHalf, &ten}) {
        font->SetFaceName("Arial");
        font->SetBold(true);
    }
    tenAndHalf.SetSize(10.5);
    ten.SetSize(10);
    // There is no handle before Create, and Release takes it away again.
    EXPECT_EQ(tenAndHalf.GetHandle(), nullptr);
    ASSERT_TRUE(tenAndHalf.Create(&device));
    ASSERT_TRUE(ten.Create(&device));
    EXPECT_EQ(tenAndHalf.GetHeight(), -17);  // -(10 x 120 / 72), rounded
    EXPECT_EQ(*tenAndHalf.GetHandle(), *ten.GetHandle());
    EXPECT_EQ(tenAndHalf.GetHandle()->pixelSize(), 17);
    EXPECT_EQ(tenAndHalf.GetHandle()->weight(), QFont::Bold);
    EXPECT_EQ(tenAndHalf.GetHandle()->family(), "Arial");
    tenAndHalf.Release();
    EXPECT_EQ(tenAndHalf.GetHandle(), nullptr);
}

// Bold is true for a weight of exactly 700, not from 700 upwards: 800 reads as not bold.
TEST(VBFontTest, FromFontReadsBoldOnlyAtWeight700) {
    const struct {
        int weight;
        bool bold;
    } cases[] = {{400, false}, {600, false}, {700, true}, {800, false}};
    for (const auto& c : cases) {
        QFont font("VivOrav1");
        font.setWeight(static_cast<QFont::Weight>(c.weight));
        // A size in pixels has to be turned into points with the device's resolution: 20 x 72 / 96
        // is 15.
        font.setPixelSize(20);
        font.setItalic(true);
        QImage device(10, 10, QImage::Format_RGB32);
        device.setDotsPerMeterY(qRound(96 / 0.0254));
        CVBFont description;
        description.FromFont(font, &device);
        EXPECT_EQ(description.GetBold(), c.bold) << c.weight;
        EXPECT_TRUE(description.GetItalic());
        EXPECT_EQ(description.GetFaceName(), "VivOrav1");
        EXPECT_DOUBLE_EQ(description.GetSize(), 15.0);  // 20 pixels at 96 dpi
    }
}

// A widget that paints through a buffer in two passes, growing the buffer in between.
class BufferedWidget : public QWidget {
protected:
    // Nothing here asks for the copy to the widget, so it has to happen when dc goes out of scope
    // at the end of the handler.
    void paintEvent(QPaintEvent*) override {
        CBufferDC dc(this);
        dc->fillRect(rect(), Qt::blue);
        // Asks for an area 50 pixels larger each way than the widget. The blue already painted
        // must survive the growth, since only a small green corner is painted afterwards.
        dc.SetBoundsRect(QRect(0, 0, width() + 50, height() + 50));
        dc->fillRect(0, 0, 5, 5, Qt::green);
        grown = dc.BufferSize();
    }

public:
    QSize grown;
};

// For a 30 x 20 widget the buffer grows to 80 x 70. Pixel (2, 2) shows the green of the second
// pass, and (29, 19), the widget's last pixel, shows the blue of the first.
TEST(BufferDCTest, CopiesTheBufferToTheWidget) {
    BufferedWidget widget;
    widget.resize(30, 20);
    const QImage picture = widget.grab().toImage();
    EXPECT_EQ(widget.grown, QSize(80, 70));
    EXPECT_EQ(picture.pixelColor(2, 2).name(), QColor(Qt::green).name());
    EXPECT_EQ(picture.pixelColor(29, 19).name(), QColor(Qt::blue).name());
    BufferedWidget empty;
    empty.resize(0, 0);
    empty.grab();  // no paint area: the empty buffer goes nowhere, without error
}

}  // namespace
