// The Download LP button on its own page, without devices: its looks from the press to the plain
// look again, the results it takes and those it leaves alone, the guard, the builds the builders
// refuse and the presses that do nothing.
#include <QMessageBox>

#include "comm/commtext.h"
#include "core/texts.h"
#include "devices/devicestext.h"
#include "download_fixture.h"
#include "rules/rulestext.h"
#include "support/widgets.h"

namespace pagetest {
namespace {

TEST_F(DownloadLP, PressResultAndReset) {
    const PageSite s = PageSite::Make(store);
    ReadyRule(s.a);
    OpenForDownload(s.a, 100);
    page->OnDownloadLP();
    EXPECT_EQ(looks, (std::vector<Look>{Look::Building, Look::Downloading}));
    EXPECT_EQ(Caption(), "Downloading... ");
    EXPECT_EQ(page->DownloadButton()->accessibleName().toStdString(), "Downloading...");
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth + 100);
    EXPECT_FALSE(Masters().isEnabled());
    EXPECT_TRUE(QFile::exists(folder.filePath("LocalProc.bin")));
    EXPECT_EQ(QFile(folder.filePath("LocalProc.bin")).size(), 130536);

    // A second press while downloading, another master's result and another step change nothing.
    page->OnDownloadLP();
    Result(s.b, RavikNG::kStepImageWrite, 1);
    Result(s.a, RavikNG::kStepAddress, 1);
    EXPECT_EQ(looks.size(), 2u);
    EXPECT_TRUE(page->Download().IsRunning());

    Result(s.a, RavikNG::kStepImageWrite, 1, "Successful");
    EXPECT_EQ(Caption(), "Successful");
    EXPECT_EQ(page->DownloadButton()->accessibleName().toStdString(), "Successful");
    EXPECT_TRUE(Logged("Download LP finished Successfully"));
    EXPECT_TRUE(Masters().isEnabled());
    EXPECT_FALSE(page->Download().IsRunning());

    // Pressed again before the reset: the button is wide already and is not widened twice.
    page->OnDownloadLP();
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth + 100);
    Result(s.a, RavikNG::kStepImageWrite, 1);
    ASSERT_TRUE(WaitUntil([&] { return page->Download().GetState() == Look::Plain; }));
    EXPECT_EQ(Caption(), "");
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth);
    EXPECT_EQ(page->DownloadButton()->accessibleName().toStdString(), "Download LP");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(DownloadLP, FailureResultShowsItsTextAfterTheHandler) {
    const PageSite s = PageSite::Make(store);
    ReadyRule(s.a);
    OpenForDownload(s.a);
    page->OnDownloadLP();
    Result(s.a, RavikNG::kStepImageWrite, 0, "Fail to download firmaware");
    EXPECT_EQ(Caption(), "Failed");
    EXPECT_TRUE(Logged("Download LP Failed"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});  // not inside the notice's handler
    Settle();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail to download firmaware"});
}

// No result in time: "Failed" and the time-out line; a result that comes later still counts.
TEST_F(DownloadLP, TheGuardEndsASilentDownload) {
    const PageSite s = PageSite::Make(store, "User");
    ReadyRule(s.a);
    OpenForDownload(s.a, 60000, 50);
    EXPECT_TRUE(page->DownloadButton()->isEnabled());  // every login may download
    page->OnDownloadLP();
    ASSERT_TRUE(WaitUntil([&] { return page->Download().GetState() == Look::TimedOut; }));
    EXPECT_EQ(Caption(), "Failed");
    EXPECT_TRUE(Logged("Download LP Failed - Timeout"));
    EXPECT_TRUE(Masters().isEnabled());
    Result(s.a, RavikNG::kStepImageWrite, 1);
    EXPECT_EQ(Caption(), "Successful");
}

// Screenshots of the boxes of a download that outlives the page's wait, as the desktop shows
// them: the wait's end, the question on closing, and a delete question during a transfer.
TEST(DownloadLPBoxes, Screenshots) {
    const struct {
        QMessageBox::Icon icon;
        std::string text;
        const char* name;
    } boxes[] = {
        {QMessageBox::Critical,
         "Download LP Failed - Timeout\n" + GetResourceString(RavikNG::IDS_LP_STILL_RUNNING) + "\n" +
             GetResourceString(Rules::IDS_LP_END_SHOWN),
         "download-lp-wait-ended"},
        {QMessageBox::Question, FormatResourceString(Devices::IDS_CLOSE_DURING_DOWNLOAD_LP, {"Master"}),
         "close-during-download-lp"},
        {QMessageBox::NoIcon,
         FormatResourceString(Devices::IDS_DELETE_CUTS_TRANSFER, {"Master"}) + "\n" +
             GetResourceString(Devices::IDS_DELETE_ONE),
         "delete-during-transfer"},
    };
    for (const auto& b : boxes) {
        QMessageBox box(
            b.icon, QStringLiteral("Corvel"), QString::fromLatin1(b.text.c_str()),
            b.icon == QMessageBox::Critical ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No);
        box.show();
        testsupport::Screenshot(&box, QString::fromLatin1(b.name));
    }
}

TEST_F(DownloadLP, PressesThatDoNothing) {
    const PageSite s = PageSite::Make(store);
    OpenForDownload(0);
    page->OnDownloadLP();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select master"});

    // No rules: No to the question leaves the button as it was.
    Choose(s.a);
    page->OnDownloadLP();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No Rules were created, are you sure you want to proceed? "});
    // A refused row likewise.
    MakeAction(store, s.a, {{"Name", ""}});
    Choose(s.b);
    Choose(s.a);
    prompter.QueueAnswer(Controls::IDYES);
    page->OnDownloadLP();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"No Rules were created, are you sure you want to proceed? ",
                                                 "Fail to save. Output name can't be empty"}));
    EXPECT_EQ(looks, std::vector<Look>{});
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth);
    EXPECT_TRUE(Masters().isEnabled());
}

// The builders' refusals: "Failed" and their text; an ESPA master of 32 rules over 16 time frames
// that its rules do not all name builds.
TEST_F(DownloadLP, BuildsTheBuildersRefuse) {
    struct Case {
        const char* what;
        int rules;
        bool sixteenthFrame;
        std::string box;
    };
    const Case cases[] = {
        {"32 rules", 32, false, ""},
        {"a 33rd rule", 33, false, "Fail to build image. Number of rules can't exceed 32."},
        {"a rule naming the 16th time frame", 2, true,
         "Fail to build image. Number of time frames can't exceed 15: the time frame Frame 16, which the "
         "rule "
         "or action Espa 99 names, gets no slot. The interface's built-in all-day time frame takes the first "
         "of "
         "the 16 slots."},
    };
    for (const Case& c : cases) {
        looks.clear();
        const PageSite s = PageSite::Make(store);
        std::vector<uint32_t> frames{s.frame};
        for (int i = 2; i <= 16; ++i)
            frames.push_back(Make(store, "LPTimeZone",
                                  {{"Name", "Frame " + std::to_string(i)},
                                   {"TimeStart", std::to_string(i * 60)},
                                   {"TimeEnd", "86399"},
                                   {"Days", "127"}}));
        for (int n = 0; n < c.rules; ++n)
            ReadyEspaRule(s.espa, n, std::to_string(frames[static_cast<size_t>(n) % 15]));
        if (c.sixteenthFrame) ReadyEspaRule(s.espa, 99, std::to_string(frames[15]));
        OpenForDownload(s.espa);
        page->OnDownloadLP();
        if (c.box.empty()) {
            EXPECT_EQ(looks, (std::vector<Look>{Look::Building, Look::Downloading})) << c.what;
            EXPECT_TRUE(QFile::exists(folder.filePath("ESPALocalProc.bin"))) << c.what;
            EXPECT_EQ(Boxes(), std::vector<std::string>{}) << c.what;
        } else {
            EXPECT_EQ(looks, (std::vector<Look>{Look::Building, Look::BuildFailed})) << c.what;
            EXPECT_EQ(Caption(), "Failed") << c.what;
            EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.what;
            EXPECT_FALSE(page->Download().IsRunning()) << c.what;
        }
        page.reset();
    }
}

}  // namespace
}  // namespace pagetest
