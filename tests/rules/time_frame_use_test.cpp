// What the masters get from the time frames their rules and actions name, read from the saved
// store file and the images the test kit builds from it: deleting frames a rule uses, the
// "Default" frame behind the id 2, and the chooser of a rule that holds 2.
#include <QPushButton>

#include "controls/container.h"
#include "controls/lsdatetimectrl.h"
#include "image_reader.h"
#include "rules/listctrltz.h"
#include "rules/timemanagementpage.h"
#include "store_reader.h"
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

using rulestest::BuildSavedImage;
using rulestest::WhenModal;

constexpr uint32_t kAlways = 0xFFFF;

// The site's masters with a rule (and on the RF master an action) naming the frames.
struct FrameUsers {
    uint32_t rfRule = 0, action = 0, espaRule = 0;

    static FrameUsers Make(CCache& store, const PageSite& s, const std::string& zones) {
        FrameUsers u;
        const uint32_t badge = actiontest::Make(store, "RavikBadge", {{"Name", "Guard"}});
        u.action = MakeAction(store, s.a, {{"Name", "Door"}, {"TimeZone", zones}});
        u.rfRule = MakeRule(store, s.a,
                            {{"Name", "Night door"},
                             {"TimeZone", zones},
                             {"Objects", std::to_string(badge)},
                             {"Outputs", std::to_string(u.action)}});
        u.espaRule =
            MakeRule(store, s.espa,
                     {{"Name", "Night call"}, {"TimeZone", zones}, {"Objects", std::to_string(badge)}}, true);
        return u;
    }
};

uint32_t Frame(CCache& store, const std::string& name, const std::string& end = "86399") {
    return Make(store, "LPTimeZone", {{"Name", name}, {"TimeStart", "0"}, {"TimeEnd", end}, {"Days", "127"}});
}

class TimeFrameUse : public RulesPage {
protected:
    // Presses the time-frame button of the first rule row of the shown master and acts on the
    // time-management page in its container.
    void OnChooser(CRuleTableBase& table, const std::function<void(CContainer&, CTimeManagementPage&)>& act) {
        WhenModal([&](QWidget* modal) {
            auto* container = qobject_cast<CContainer*>(modal);
            ASSERT_NE(container, nullptr);
            auto* chooser = dynamic_cast<CTimeManagementPage*>(container->GetPage());
            ASSERT_NE(chooser, nullptr);
            act(*container, *chooser);
            if (container->isVisible()) container->reject();
        });
        table.OnCellButton(0, Rules::kTimeFrameColumn);
    }
    static std::vector<bool> Checks(CListCtrlEx& grid) { return RulesPage::Checks(grid); }
    std::string Zones(uint32_t record) { return Field(store, record, "TimeZone"); }
};

TEST_F(TimeFrameUse, FramesARuleStillNeedsCannotBeDeletedTogetherOrInTurn) {
    const PageSite s = PageSite::Make(store);
    const uint32_t a = Frame(store, "A", "3600"), b = Frame(store, "B", "7200");
    const FrameUsers u = FrameUsers::Make(store, s, std::to_string(a) + " " + std::to_string(b));
    // Before: Default, A and B take the slots 0 to 2 (the ESPA image has its all-day zone first).
    EXPECT_EQ(BuildSavedImage(store, s.a).TriggerZones(), std::vector<uint32_t>{0x0006});
    EXPECT_EQ(BuildSavedImage(store, s.espa).TriggerZones(), std::vector<uint32_t>{0x000C});
    Open();
    Choose(s.a);
    for (const std::vector<int>& rows : {std::vector<int>{1, 2}, std::vector<int>{1}}) {
        OnChooser(Rules(), [&](CContainer&, CTimeManagementPage& chooser) {
            CListCtrlTZ& grid = *chooser.TimeFrameGrid();
            grid.clearSelection();
            for (int row : rows) grid.SelectAndFocusRow(row);
            chooser.findChild<QAbstractButton*>("deleteTimeFrame")->click();
        });
    }
    // A went with the first press; B, the rules' last frame, stays with both.
    EXPECT_FALSE(store.Exists(a));
    EXPECT_TRUE(store.Exists(b));
    const std::string refusal =
        "At least on Time frame is mandatory in Reader [Reader A].\nDelete Time frame fail.";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{refusal, refusal}));
    Leave();
    const rulestest::StoreFile saved = rulestest::ReadSavedStore(store);
    EXPECT_EQ(saved.at(std::to_string(u.rfRule)).at("TimeZone"), Zones(u.rfRule));
    // B now takes slot 1 (slot 2 on the ESPA master): the rules keep a time frame.
    EXPECT_EQ(BuildSavedImage(store, s.a).TriggerZones(), std::vector<uint32_t>{0x0002});
    EXPECT_EQ(BuildSavedImage(store, s.a).ActionZones(), std::vector<uint32_t>{0x0002});
    EXPECT_EQ(BuildSavedImage(store, s.espa).TriggerZones(), std::vector<uint32_t>{0x0004});
}

TEST_F(TimeFrameUse, AListOfDeletedFramesCountsAsNoFrameWhenSaved) {
    const PageSite s = PageSite::Make(store);
    const FrameUsers u = FrameUsers::Make(store, s, "999999");
    (void)u;
    Open();
    Choose(s.a);
    prompter.QueueAnswer(Controls::IDNO);
    EXPECT_FALSE(page->SaveMasterRules(1));
    EXPECT_EQ(Boxes(), std::vector<std::string>{FormatResourceString(62703, {"Night door"})});
    prompter.QueueAnswer(Controls::IDYES);
    prompter.QueueAnswer(Controls::IDNO);
    EXPECT_FALSE(page->SaveMasterRules(1));
    EXPECT_EQ(Boxes().back(), FormatResourceString(62734, {"Door"}));
    Choose(s.espa);  // the rows nobody changed are not checked as the master is left
    Boxes();
    prompter.QueueAnswer(Controls::IDNO);
    EXPECT_FALSE(page->SaveMasterRules(1));
    EXPECT_EQ(Boxes(), std::vector<std::string>{FormatResourceString(62703, {"Night call"})});
}

TEST_F(TimeFrameUse, TheDefaultFrameKeepsItsNameAndStaysWhileRulesHoldTwo) {
    const PageSite s = PageSite::Make(store);
    const uint32_t night = Frame(store, "Night", "3600");
    const FrameUsers u = FrameUsers::Make(store, s, "2");
    Open();
    Choose(s.a);
    OnChooser(Rules(), [&](CContainer& container, CTimeManagementPage& chooser) {
        CListCtrlTZ& grid = *chooser.TimeFrameGrid();
        ASSERT_EQ(grid.GetItemText(0, CListCtrlTZ::kName), "Default");
        grid.clearSelection();
        grid.SelectAndFocusRow(0);
        chooser.findChild<QAbstractButton*>("deleteTimeFrame")->click();
        grid.SetItemText(0, CListCtrlTZ::kName, "Office");
        container.OkButton()->click();
        EXPECT_TRUE(container.isVisible());  // refused: the row is marked
        grid.SetItemText(0, CListCtrlTZ::kName, "Default");
        grid.EndPicker(0)->setTime(QTime(12, 0, 0));  // its hours may change
        container.OkButton()->click();
        EXPECT_FALSE(container.isVisible());
    });
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{
                  "At least on Time frame is mandatory in Reader [Reader A].\nDelete Time frame fail.",
                  GetResourceString(64090)}));
    Leave();
    const rulestest::StoreFile saved = rulestest::ReadSavedStore(store);
    EXPECT_EQ(saved.at(std::to_string(s.frame)).at("Name"), "Default");
    EXPECT_EQ(saved.at(std::to_string(s.frame)).at("TimeEnd"), "43200");
    EXPECT_EQ(saved.at(std::to_string(u.rfRule)).at("TimeZone"), "2");
    // The RF master finds the frame by its name; the ESPA master keeps its all-day zone.
    const rulestest::ImageSummary rf = BuildSavedImage(store, s.a);
    EXPECT_EQ(rf.TriggerZones(), std::vector<uint32_t>{0x0001});
    EXPECT_EQ(rf.ActionZones(), std::vector<uint32_t>{0x0001});
    EXPECT_EQ(BuildSavedImage(store, s.espa).TriggerZones(), std::vector<uint32_t>{0x0001});
    EXPECT_TRUE(store.Exists(night));
}

TEST_F(TimeFrameUse, TheChooserOfATwoRuleShowsTheDefaultFrameAndOkKeepsTwo) {
    const PageSite s = PageSite::Make(store);
    const uint32_t night = Frame(store, "Night", "3600");
    Frame(store, "Late", "7200");
    const FrameUsers u = FrameUsers::Make(store, s, "2");
    Open();
    for (auto [master, table] : {std::pair<uint32_t, CRuleTableBase*>{s.a, &Rules()}, {s.espa, &Espas()}}) {
        SCOPED_TRACE(master);
        Choose(master);
        std::vector<bool> shown;
        OnChooser(*table, [&](CContainer& container, CTimeManagementPage& chooser) {
            shown = Checks(*chooser.TimeFrameGrid());
            container.OkButton()->click();
        });
        EXPECT_EQ(shown, (std::vector<bool>{true, false, false}));
    }
    Leave();
    const rulestest::StoreFile saved = rulestest::ReadSavedStore(store);
    EXPECT_EQ(saved.at(std::to_string(u.rfRule)).at("TimeZone"), "2");
    EXPECT_EQ(saved.at(std::to_string(u.espaRule)).at("TimeZone"), "2");
    EXPECT_EQ(BuildSavedImage(store, s.a).TriggerZones(), std::vector<uint32_t>{0x0001});
    EXPECT_EQ(BuildSavedImage(store, s.espa).TriggerZones(), std::vector<uint32_t>{0x0001});

    // A change is written as checked; without a "Default" frame nothing is checked.
    Return();
    Choose(s.a);
    OnChooser(Rules(), [&](CContainer& container, CTimeManagementPage& chooser) {
        chooser.TimeFrameGrid()->SetCheck(1, true);
        container.OkButton()->click();
    });
    EXPECT_EQ(Zones(u.rfRule), std::to_string(s.frame) + " " + std::to_string(night));
    store.SetString(u.rfRule, "TimeZone", "2");
    store.SetString(s.frame, "Name", "Day");
    std::vector<bool> shown;
    OnChooser(Rules(),
              [&](CContainer&, CTimeManagementPage& chooser) { shown = Checks(*chooser.TimeFrameGrid()); });
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace pagetest
