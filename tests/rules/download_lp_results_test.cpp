// The Download LP button when its result comes late, for a master no longer chosen, after a
// second press the operator answers No, for a master that no longer exists, and for one the
// program cannot reach. The guard and reset times are the test's; no result comes but the test's.
#include "download_fixture.h"

namespace pagetest {
namespace {

TEST_F(DownloadLP, AResultAfterTheResetShowsItsCaptionWide) {
    const PageSite s = PageSite::Make(store);
    ReadyRule(s.a);
    OpenForDownload(s.a, 20, 20);
    page->OnDownloadLP();
    ASSERT_TRUE(WaitFor(Look::TimedOut));
    ASSERT_TRUE(WaitFor(Look::Plain));
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth);
    page->Download().SetTimes(3600000, 3600000);
    Result(s.a, RavikNG::kStepImageWrite, 1);
    EXPECT_EQ(Caption(), "Successful");
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth + CTriggerPage::kDownloadWidening);
}

TEST_F(DownloadLP, TheDownloadingMastersResultCountsWhateverMasterIsChosenNow) {
    const PageSite s = PageSite::Make(store);
    ReadyRule(s.a);
    OpenForDownload(s.a, 3600000, 3600000);
    page->OnDownloadLP();
    Leave();  // the master list is free again
    Return();
    Choose(s.b);
    ASSERT_EQ(SelectedMaster(), s.b);
    EXPECT_EQ(looks, (std::vector<Look>{Look::Building, Look::Downloading}));
    Result(s.b, RavikNG::kStepImageWrite, 1);  // another master's result is no answer to this download
    EXPECT_EQ(page->Download().GetState(), Look::Downloading);
    Result(s.a, RavikNG::kStepImageWrite, 1);
    EXPECT_EQ(Caption(), "Successful");
    EXPECT_EQ(Count("Download LP finished Successfully"), 1);
    EXPECT_EQ(Count("Download LP Failed"), 0);
}

TEST_F(DownloadLP, ASecondPressAnsweredNoLetsTheLastResultGo) {
    const PageSite s = PageSite::Make(store);
    MakeRule(store, s.a, {{"Name", "Unlinked"}});  // asks whether to go on without actions
    OpenForDownload(s.a, 50, 3600000);
    prompter.QueueAnswer(Controls::IDYES);
    prompter.QueueAnswer(Controls::IDYES);
    page->OnDownloadLP();
    Result(s.a, RavikNG::kStepImageWrite, 1);
    ASSERT_EQ(Caption(), "Successful");
    prompter.QueueAnswer(Controls::IDNO);
    page->OnDownloadLP();
    EXPECT_EQ(Caption(), "Successful");
    ASSERT_TRUE(WaitFor(Look::Plain));
    EXPECT_EQ(page->DownloadButton()->width(), plainWidth);
}

TEST_F(DownloadLP, APressForAMasterThatNoLongerExistsAsksForOne) {
    const PageSite s = PageSite::Make(store);
    ReadyRule(s.a);
    OpenForDownload(s.a, 3600000, 3600000);
    store.DeleteObject(s.a);
    page->OnDownloadLP();
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetResourceString(62832)});
    EXPECT_EQ(looks, std::vector<Look>{});
    EXPECT_TRUE(Masters().isEnabled());
}

TEST_F(DownloadLP, AMasterWithoutAddressFailsAtOnceWithTheReason) {
    const PageSite s = PageSite::Make(store);
    ReadyRule(s.a);
    OpenForDownload(s.a, 3600000, 3600000, false);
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
