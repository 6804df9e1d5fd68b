// The Download LP button when its result comes late, for a master no longer chosen, after a
// second press the operator answers No, for a master that no longer exists, and for one the
// program cannot reach. The guard and reset times are the test's; no result comes but the test's.
#include <QTemporaryDir>

#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

using Look = CDownloadLP::Look;

class DownloadResults : public RulesPage {
protected:
    void SetUp() override {
        RulesPage::SetUp();
        Ravik2::SetDebugOutputSink([this](const std::string& line) { log.push_back(line); });
    }
    void OpenFor(uint32_t master, bool reachable, int resetMs, int guardMs) {
        if (reachable) {
            g_Cache.SetString(master, "IpAdress", "192.0.2.10");
            g_Cache.SetString(master, "UseDhcp", "0");
            manager.CreateDevice(master, 1);
        }
        Open();
        page->Download().SetImageFolder(folder.path().toStdString());
        page->Download().SetTimes(resetMs, guardMs);
        QObject::connect(&page->Download(), &CDownloadLP::lookChanged,
                         [this](Look look) { looks.push_back(look); });
        Choose(master);
        plainWidth = page->DownloadButton()->width();
    }
    static void ReadyRule(uint32_t master) {
        const uint32_t badge = Make("RavikBadge", {{"Name", "Badge"}});
        MakeRule(master, {{"Name", "Ready"},
                          {"Objects", std::to_string(badge)},
                          {"Outputs", std::to_string(MakeAction(master, {{"Name", "Door"}}))}});
    }
    void Result(uint32_t device, uint32_t result) {
        RavikNG::StepResult record;
        record.step = 2;
        record.result = result;
        page->OnDownloadResult(device, record);
    }
    bool WaitFor(Look look) {
        return QTest::qWaitFor([&] { return page->Download().GetLook() == look; }, 30000);
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    std::string Caption() { return page->DownloadButton()->text().toStdString(); }

    QTemporaryDir folder;
    std::vector<Look> looks;
    std::vector<std::string> log;
    int plainWidth = 0;
};

TEST_F(DownloadResults, AResultAfterTheResetShowsItsCaptionWide) {
    const PageSite s = PageSite::Make();
    ReadyRule(s.a);
    OpenFor(s.a, true, 20, 20);
    page->OnDownloadLP();
    ASSERT_TRUE(WaitFor(Look::TimedOut));
    ASSERT_TRUE(WaitFor(Look::Plain));
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth);
    page->Download().SetTimes(3600000, 3600000);
    Result(s.a, 1);
    EXPECT_EQ(Caption(), "Successful");
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth + CDownloadLP::kWidening);
}

TEST_F(DownloadResults, TheDownloadingMastersResultCountsWhateverMasterIsChosenNow) {
    const PageSite s = PageSite::Make();
    ReadyRule(s.a);
    OpenFor(s.a, true, 3600000, 3600000);
    page->OnDownloadLP();
    Leave();  // the master list is free again
    Return();
    Choose(s.b);
    ASSERT_EQ(SelectedMaster(), s.b);
    EXPECT_EQ(looks, (std::vector<Look>{Look::Building, Look::Downloading}));
    Result(s.b, 1);  // another master's result is no answer to this download
    EXPECT_EQ(page->Download().GetLook(), Look::Downloading);
    Result(s.a, 1);
    EXPECT_EQ(Caption(), "Successful");
    EXPECT_EQ(Count("Download LP finished Successfully"), 1);
    EXPECT_EQ(Count("Download LP Failed"), 0);
}

TEST_F(DownloadResults, ASecondPressAnsweredNoLetsTheLastResultGo) {
    const PageSite s = PageSite::Make();
    MakeRule(s.a, {{"Name", "Unlinked"}});  // asks whether to go on without actions
    OpenFor(s.a, true, 50, 3600000);
    prompter.QueueAnswer(Controls::IDYES);
    prompter.QueueAnswer(Controls::IDYES);
    page->OnDownloadLP();
    Result(s.a, 1);
    ASSERT_EQ(Caption(), "Successful");
    prompter.QueueAnswer(Controls::IDNO);
    page->OnDownloadLP();
    EXPECT_EQ(Caption(), "Successful");
    ASSERT_TRUE(WaitFor(Look::Plain));
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth);
}

TEST_F(DownloadResults, APressForAMasterThatNoLongerExistsAsksForOne) {
    const PageSite s = PageSite::Make();
    ReadyRule(s.a);
    OpenFor(s.a, true, 3600000, 3600000);
    g_Cache.DeleteObject(s.a);
    page->OnDownloadLP();
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetResourceString(62832)});
    EXPECT_EQ(looks, std::vector<Look>{});
    EXPECT_TRUE(Masters().isEnabled());
}

TEST_F(DownloadResults, AMasterWithoutAddressFailsAtOnceWithTheReason) {
    const PageSite s = PageSite::Make();
    ReadyRule(s.a);
    OpenFor(s.a, false, 3600000, 3600000);
    page->OnDownloadLP();
    EXPECT_EQ(looks, (std::vector<Look>{Look::Building, Look::Failed}));
    EXPECT_EQ(Caption(), "Failed");
    EXPECT_FALSE(page->Download().IsRunning());
    EXPECT_TRUE(Masters().isEnabled());
    EXPECT_EQ(Count("Download LP Failed"), 1);
    Settle();
    EXPECT_EQ(Boxes(), std::vector<std::string>{FormatResourceString(64092, {"Reader A"})});
}

}  // namespace
}  // namespace pagetest
