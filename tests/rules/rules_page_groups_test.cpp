// Device groups: a save clears away the groups its master's rows no longer name, unless a rule or
// action of any master still names them; a master whose rows name more groups than its kind may
// is refused.
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

using Ravik2::RecordType::Group;

uint32_t MakeGroup(CCache& store, const char* membersType, const CDWordArray& members) {
    const uint32_t group = Make(store, Group, {{"MembersPID", membersType}});
    for (uint32_t member : members) store.AddToGroup(group, member);
    return group;
}

void ChooseDevices(CListCtrlEx& table, int row, int column, std::vector<uint32_t> ids) {
    CCellEditEnd edit;
    edit.row = row;
    edit.column = column;
    edit.text = QStringLiteral("chosen");
    edit.ids = std::move(ids);
    emit table.endLabelEdit(edit);
}

// Seventeen choices of two devices in a row, each saved: every save leaves one group, the one in
// use, and the master can always be left.
TEST_F(RulesPage, ReplacedGroupsDoNotPileUp) {
    const PageSite s = PageSite::Make(store);
    CDWordArray devices{s.a, s.ioA1, s.ioA2, s.ioA3};
    for (int i = 0; i < 3; ++i)
        devices.push_back(Make(store, "Ravik I/O Unit",
                               {{"Name", "IO Extra " + std::to_string(i)},
                                {"MasterId", std::to_string(s.a)},
                                {"OutputCount", "4"}}));
    MakeRule(store, s.a, {});
    const uint32_t action = MakeAction(store, s.a, {});
    Open();
    Choose(s.a);
    int choices = 0;
    for (size_t i = 0; i < devices.size() && choices < 17; ++i) {
        for (size_t j = i + 1; j < devices.size() && choices < 17; ++j, ++choices) {
            ChooseDevices(Actions(), 0, CListCtrlOutputs::kDevices, {devices[i], devices[j]});
            ASSERT_TRUE(page->SaveMasterRules(0)) << choices;
            ASSERT_EQ(OfType(Group).size(), 1u) << choices;
        }
    }
    EXPECT_EQ(choices, 17);
    EXPECT_EQ(Field(store, action, "Devices"), std::to_string(OfType(Group).front()));
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(RulesPage, SeventeenGroupsAreRefused) {
    const PageSite s = PageSite::Make(store);
    // Seventeen groups with different members: every pair of five devices, then triples.
    const uint32_t ioA4 =
        Make(store, "Ravik I/O Unit", {{"Name", "IO Four"}, {"MasterId", std::to_string(s.a)}});
    const CDWordArray devices{s.a, s.ioA1, s.ioA2, s.ioA3, ioA4};
    std::vector<CDWordArray> memberSets;
    for (size_t i = 0; i < devices.size(); ++i)
        for (size_t j = i + 1; j < devices.size(); ++j) memberSets.push_back({devices[i], devices[j]});
    for (size_t i = 0; i < devices.size(); ++i)
        for (size_t j = i + 1; j < devices.size(); ++j)
            for (size_t k = j + 1; k < devices.size() && memberSets.size() < 17; ++k)
                memberSets.push_back({devices[i], devices[j], devices[k]});
    for (const CDWordArray& members : memberSets)
        MakeRule(store, s.a, {{"Devices", std::to_string(MakeGroup(store, "Ravik RF RDR", members))}});
    Open();
    Choose(s.a);
    ASSERT_EQ(Rules().GetItemCount(), 17);
    EXPECT_FALSE(page->SaveMasterRules(0));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail to save."});
    EXPECT_EQ(OfType(Group).size(), 17u);
    // One rule fewer is allowed.
    Select(Rules(), {16});
    page->OnDeleteRules();
    EXPECT_TRUE(page->SaveMasterRules(0));
}

// An ESPA rule's group, no longer named by the saved rows, goes only when no rule or action of any
// master names it, a deleted master's rules included.
TEST_F(RulesPage, AGroupNamedElsewhereSurvivesTheSave) {
    struct Case {
        const char* what;
        bool kept;
    };
    const Case cases[] = {{"named by nothing else", false},
                          {"named by another ESPA master's rule", true},
                          {"named by a rule of a deleted ESPA master", true},
                          {"named by an RF reader master's action", true}};
    for (const Case& c : cases) {
        const PageSite s = PageSite::Make(store);
        const uint32_t group = MakeGroup(store, "Ravik ESPA", {s.ioA1, s.ioA2});
        MakeRule(store, s.espa, {{"Devices", std::to_string(group)}}, true);
        const std::string what = c.what;
        if (what == "named by another ESPA master's rule" ||
            what == "named by a rule of a deleted ESPA master") {
            const uint32_t other = Make(store, "Ravik ESPA", {{"Name", "Other Hub"}});
            MakeRule(store, other, {{"Devices", std::to_string(group)}}, true);
            if (what == "named by a rule of a deleted ESPA master") store.DeleteObject(other);
        }
        if (what == "named by an RF reader master's action")
            MakeAction(store, s.b, {{"Devices", std::to_string(group)}});
        Open();
        Choose(s.espa);
        ASSERT_EQ(Espas().GetItemCount(), 1) << c.what;
        ChooseDevices(Espas(), 0, 3, {s.ioA3});
        EXPECT_TRUE(page->SaveMasterRules(0)) << c.what;
        EXPECT_EQ(store.Exists(group), c.kept) << c.what;
        EXPECT_EQ(Boxes(), std::vector<std::string>{}) << c.what;
    }
}

}  // namespace
}  // namespace pagetest
