// The viewer's window without a device: the address check, the file source, the ini, the keys,
// the progress animation, and a picture of the window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "boxcatcher.h"
#include "report/fifoguard.h"
#include "support/widgets.h"
#include "viewer_fixture.h"

using zoredetest::MinimalImage;
using zoredetest::ViewerTest;

namespace {

TEST_F(ViewerTest, EmptyAddressStopsBothReports) {
    WriteFile(Report("local.bin"), MinimalImage());
    auto& dlg = Open();
    Child<QRadioButton>("useFile")->setChecked(true);
    Child<QLineEdit>("path")->setText(QString::fromStdString(Report("local.bin")));
    for (void (Zorede::CReportViewerDlg::*command)() : {&Zorede::CReportViewerDlg::OnMakeDefinitionsReport,
                                                        &Zorede::CReportViewerDlg::OnMakeHistoryReport}) {
        shell.messages.clear();
        (dlg.*command)();
        EXPECT_EQ(shell.messages, std::vector<std::string>{"Please enter IP address"});
    }
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Report("Zorede.xml"))));
}

TEST_F(ViewerTest, StartsWithTheStoredAddressAndTheDeviceSource) {
    std::filesystem::create_directories(folder + "/Zorede");
    WriteFile(Ini(), "[HKEY_CURRENT_USER\\Software\\Vozu]\r\nIP=10.20.30.40\r\n");
    auto& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Local Proc Report");
    EXPECT_EQ(Ip()->text(), "10.20.30.40");
    EXPECT_TRUE(Child<QRadioButton>("useDevice")->isChecked());
    EXPECT_EQ(dlg.GetReportFolder(), folder);
    // The hover look of the icon buttons: a lighter face and green text.
    QColor face = dlg.palette().color(QPalette::Button), hover, text;
    auto* button = Child<Zorede::CReportButton>("makeDefinitions");
    button->GetColor(Zorede::CReportButton::BTNST_COLOR_BK_IN, hover);
    button->GetColor(Zorede::CReportButton::BTNST_COLOR_FG_IN, text);
    EXPECT_GT(hover.lightness(), face.lightness());
    EXPECT_EQ(text, QColor(0, 128, 0));
    EXPECT_EQ(Child<Zorede::CReportButton>("browse")->GetAlign(),
              Zorede::CReportButton::ST_ALIGN_HORIZ_RIGHT);
}

TEST_F(ViewerTest, AddressTextIsReadAsFourFields) {
    auto& dlg = Open();
    struct Case {
        const char* typed;
        const char* read;
    } cases[] = {{"10.1.0.2", "10.1.0.2"}, {"10.1", "10.1.0.0"}, {" 192.168..7 ", "192.168.0.7"}};
    for (const Case& c : cases) {
        Ip()->setText(c.typed);
        std::string ip;
        ASSERT_TRUE(dlg.GetIPAddress(ip)) << c.typed;
        EXPECT_EQ(ip, c.read);
    }
    // What the control refuses while typing.
    Ip()->clear();
    QTest::keyClicks(Ip(), "300.1a;2");
    EXPECT_EQ(Ip()->text(), "30.12");
}

// The definitions report from a local file: what the user chose decides what is shown.
TEST_F(ViewerTest, FileSourceWritesTheDefinitionsReport) {
    struct Case {
        const char* name;
        std::string bytes;  // none: the file does not exist
        bool exists;
        std::vector<std::string> messages;
        bool opened;
    };
    const Case cases[] = {
        {"full.bin", MinimalImage(), true, {}, true},
        {"short.bin", MinimalImage(1000), true, {}, true},   // the missing tail reads as zero
        {"long.bin", MinimalImage(200000), true, {}, true},  // only the buffer is read
        {"zeros.bin", std::string(130536, '\0'), true, {"Empty or invalid image"}, false},
        {"missing.bin", "", false, {"Error opening BIN file"}, false},
        {"folder.bin", "", false, {"Error opening BIN file"}, false},  // no regular file
        {"fifo.bin", "", false, {"Error opening BIN file"}, false},    // no regular file, no writer
    };
    auto& dlg = Open();
    Ip()->setText("10.9.9.9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Report(c.name);
        if (c.exists) WriteFile(path, c.bytes);
        if (std::string(c.name) == "folder.bin") std::filesystem::create_directory(path);
        if (std::string(c.name) == "fifo.bin") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        shell = {};
        shell.chosenFile = path;
        dlg.OnBrowse();
        EXPECT_EQ(shell.askedExtension, "Enter Path To Bin File");
        EXPECT_EQ(shell.askedFilter, "BIN Files (*.bin)");
        EXPECT_EQ(Child<QLineEdit>("path")->text().toStdString(), path);
        ASSERT_TRUE(Child<QRadioButton>("useFile")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>("useDevice")->isChecked());
        std::filesystem::remove(Report("Zorede.xml"));

        EXPECT_TRUE(ReturnsWithoutAWriter(path, [&] { dlg.OnMakeDefinitionsReport(); }))
            << "the window waited for a writer";
        EXPECT_EQ(shell.messages, c.messages);
        if (c.opened) {
            EXPECT_EQ(shell.opened, std::vector<std::string>{Report("Zorede.xml")});
            EXPECT_TRUE(std::filesystem::exists(Report("Zorede.xsl")));
        } else {
            EXPECT_TRUE(shell.opened.empty());
        }
    }
    // A file source never stores the address.
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// A report folder whose name is not UTF-8 (here Latin-1 bytes): the browser is handed the
// report's own path, byte for byte. The desktop's handler of file addresses is replaced by a text
// browser that keeps the address it is given.
TEST_F(ViewerTest, ReportInAFolderNamedInAnotherEncodingOpensAtItsPath) {
    const std::string reports = folder + "/r\xE9ports";
    std::filesystem::create_directory(reports);
    ASSERT_EQ(::chdir(reports.c_str()), 0);
    WriteFile(folder + "/image.bin", MinimalImage());
    QTextBrowser handler;
    QUrl seen;
    QObject::connect(&handler, &QTextBrowser::sourceChanged, [&seen](const QUrl& url) { seen = url; });
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "setSource");
    dialog = std::make_unique<Zorede::CReportViewerDlg>(nullptr);
    Ip()->setText("10.1.0.2");
    Child<QRadioButton>("useFile")->setChecked(true);
    Child<QLineEdit>("path")->setText(QString::fromStdString(folder + "/image.bin"));
    zoredetest::CBoxCatcher boxes;
    dialog->OnMakeDefinitionsReport();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(boxes.seen.empty());
    const std::string opened =
        QByteArray::fromPercentEncoding(seen.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    EXPECT_EQ(seen.scheme(), "file");
    EXPECT_EQ(opened, reports + "/Zorede.xml");
    EXPECT_TRUE(std::filesystem::is_regular_file(opened));
}

TEST_F(ViewerTest, CancelledFileChoiceChangesNothing) {
    auto& dlg = Open();
    Child<QLineEdit>("path")->setText("/old/choice.bin");
    dlg.OnBrowse();
    EXPECT_EQ(Child<QLineEdit>("path")->text(), "/old/choice.bin");
    EXPECT_TRUE(Child<QRadioButton>("useDevice")->isChecked());
}

TEST_F(ViewerTest, EnterNeitherClosesTheWindowNorPressesAButton) {
    auto& dlg = Open();
    dlg.show();
    QSignalSpy finished(&dlg, &QDialog::finished);
    int pressed = 0;
    for (auto* button : dlg.findChildren<QAbstractButton*>())
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
    for (QWidget* target : {static_cast<QWidget*>(Ip()), static_cast<QWidget*>(Child<QLineEdit>("path")),
                            static_cast<QWidget*>(Child<QWidget>("close")), static_cast<QWidget*>(&dlg)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(shell.messages.empty());
    // Escape still cancels.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// The animation's ticks are stepped here in place of its timer: 1, 2, 3, then back to 0, where
// the timer stops, so nothing more happens.
TEST_F(ViewerTest, ProgressStepsToThreeAndBackToZero) {
    auto& dlg = Open();
    auto* progress = Child<QProgressBar>("progress");
    std::vector<int> seen;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) { seen.push_back(v); });
    EXPECT_FALSE(dlg.IsProgressRunning());
    dlg.OnMakeHistoryReport();  // stops at once: no address
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_TRUE(dlg.IsProgressRunning()) << "before tick " << tick;
        dlg.OnTimer();
    }
    EXPECT_FALSE(dlg.IsProgressRunning());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(progress->maximum(), 3);
}

TEST_F(ViewerTest, AboutBoxOpensFromTheWindow) {
    auto& dlg = Open();
    dlg.show();
    QString caption;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            caption = box->windowTitle();
            box->close();
        }
    });
    Child<QPushButton>("about")->click();
    EXPECT_EQ(caption, "About Zorede");
    dlg.OnSysCommand(0xF060);  // any other command: nothing opens
}

// The string table's texts are Windows-1252, ini overrides included: the About entry's
// override holding "é" (the byte 0xE9 in the file) reads as that letter. The ini is read at the
// process's first text, so the check runs in a fresh run of this program (a "threadsafe" death
// test starts it anew for this test alone).
TEST_F(ViewerTest, StringTableTextsReachTheWindowAsWindows1252) {
    WriteFile(folder + "/Vava Programmer.ini", "[Corvel]\r\n101=&Propri\xE9t\xE9s de Zorede...\r\n");
    const auto aboutText = [this] {
        Open();
        auto* about = Child<QPushButton>("about");
        const QString text = about != nullptr ? about->text() : QString();
        if (text == QString::fromUtf8("&Propriétés de Zorede...")) return true;
        std::fprintf(stderr, "About entry reads \"%s\"\n", text.toUtf8().constData());
        return false;
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The window and the application stay up to the end: _Exit skips the exit-time checks that
    // a live application would fail.
    EXPECT_EXIT(std::_Exit(aboutText() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// A picture of the window for a person to look at, kept with the test output.
TEST_F(ViewerTest, Screenshot) {
    auto& dlg = Open();
    Ip()->setText("10.1.0.2");
    dlg.show();
    testsupport::Settle();
    const QImage picture = dlg.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    testsupport::Screenshot(picture, "zorede-main-dialog");
}

}  // namespace
