// What a master gets after records its rules name were deleted, renumbered or held twice: the
// saved store, the image the test kit builds from it, and what the Rules page and Download LP
// refuse, for an RF and an ESPA master.
#include "core/storeusers.h"
#include "download_fixture.h"
#include "image_reader.h"
#include "store_reader.h"

namespace pagetest {
namespace {

using rulestest::BuildSavedImage;

// Deletes records as the badge, pager and devices pages do: the rules and actions that name them
// lose them, then the records go.
void DeleteAsThePagesDo(CCache& store, const CDWordArray& ids) {
    // The users are looked up and stripped while the records still exist, and only then are the
    // records deleted. A failed ASSERT here ends this helper alone, not the test that called it,
    // so the test's later checks still run.
    ASSERT_TRUE(Ravik2::RemoveUses(store, ids, Ravik2::FindUsers(store, ids)));
    for (uint32_t id : ids) ASSERT_TRUE(store.DeleteObject(id));
}

// Adds to the download fixture what these tests share: one call that opens the page for a master
// and presses the button, a look at the saved form of a record, and a maker of badges.
class RecordUsers : public DownloadLP {
protected:
    // Download LP of the master: true when the page let the build start.
    bool Download(uint32_t master) {
        OpenForDownload(master);
        page->OnDownloadLP();
        // Any look but Plain counts as started, a build that then failed included. False therefore
        // means that the page stopped the press before building, by a refusal or a question
        // answered No.
        return page->Download().GetState() != Look::Plain;
    }
    std::string Saved(uint32_t record, const char* key) {
        return rulestest::ReadSavedStore(store).at(std::to_string(record)).at(key);
    }
    uint32_t Badge(const std::string& name, const std::string& neuron) {
        return Make(store, "RavikBadge", {{"Name", name}, {"Neuron", neuron}});
    }
};

TEST_F(RecordUsers, DeletedBadgesAndGroupsLeaveTheRulesOfBothMasters) {
    const PageSite s = PageSite::Make(store);
    const uint32_t kept = Badge("Kept", "00000000000A"), gone = Badge("Gone", "00000000000B");
    const uint32_t group = Make(store, "Group", {{"Name", "Night shift"}, {"MembersPID", "RavikBadge"}});
    store.AddToGroup(group, gone);
    // Objects is one list of record ids split by spaces, badges and groups mixed. The badge Gone
    // is in it twice over, by its own id and through the group, so both ways must be cut for it to
    // leave the image.
    const std::string objects =
        std::to_string(kept) + " " + std::to_string(gone) + " " + std::to_string(group);
    const uint32_t action = MakeAction(store, s.a, {{"Name", "Door"}});
    const uint32_t rf =
        MakeRule(store, s.a, {{"Name", "Entry"}, {"Objects", objects}, {"Outputs", std::to_string(action)}});
    const uint32_t espa = MakeRule(store, s.espa, {{"Name", "Call"}, {"Objects", objects}}, true);
    DeleteAsThePagesDo(store, {gone, group});
    EXPECT_EQ(Saved(rf, "Objects"), std::to_string(kept));
    EXPECT_EQ(Saved(espa, "Objects"), std::to_string(kept));
    for (uint32_t master : {s.a, s.espa}) {
        const rulestest::ImageSummary image = BuildSavedImage(store, master);
        ASSERT_TRUE(image.built) << image.error;
        // Badge id 0xA comes from Kept's neuron 00000000000A, and mask 1 is bit 0, the one rule
        // each master has. A row for 0xB would mean that the deleted badge still reaches the
        // master.
        EXPECT_EQ(image.badges, (std::vector<std::vector<uint32_t>>{{0xA, 1}}));
        EXPECT_EQ(image.triggers.size(), 1u);
    }
}

TEST_F(RecordUsers, ARuleLeftWithoutItsDeviceIsRefusedByDownloadLPWithItsName) {
    const PageSite s = PageSite::Make(store);
    const uint32_t rule = ReadyRule(s.a, "Gate");
    // Makes ioA1 the rule's only device, so deleting it leaves an empty list and not a shorter
    // one.
    store.SetULong(rule, "Devices", s.ioA1);
    DeleteAsThePagesDo(store, {s.ioA1});
    EXPECT_EQ(Saved(rule, "Devices"), "");
    EXPECT_FALSE(Download(s.a));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail to save. Choose at least one device\nRule: Gate"});
}

TEST_F(RecordUsers, ARuleWhoseDeviceGroupWasEmptiedIsRefusedAsAnEmptyOne) {
    const PageSite s = PageSite::Make(store);
    const uint32_t rule = ReadyRule(s.a, "Hall");
    const uint32_t group = Make(store, "Group", {{"Name", "Hall units"}, {"MembersPID", "Ravik RF RDR"}});
    store.AddToGroup(group, s.ioA1);
    store.AddToGroup(group, s.ioA2);
    store.SetULong(rule, "Devices", group);
    // Only the members go. The group's own id is not among those deleted, so the refusal has to
    // come from looking into the group, not from an empty Devices text.
    DeleteAsThePagesDo(store, {s.ioA1, s.ioA2});
    EXPECT_FALSE(Download(s.a));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail to save. Choose at least one device\nRule: Hall"});
}

// A rule whose badge groups lost every badge names no badge: Download LP asks about it as about
// a rule with no badges at all, on either master, and No stops it.
TEST_F(RecordUsers, ARuleWhoseBadgeGroupsWereEmptiedIsAskedAboutAsAnEmptyOne) {
    const PageSite s = PageSite::Make(store);
    const uint32_t badge = Badge("Only", "00000000000C");
    const uint32_t group = Make(store, "Group", {{"Name", "Visitors"}, {"MembersPID", "RavikBadge"}});
    store.AddToGroup(group, badge);
    const uint32_t rf = ReadyRule(s.a, "Visit");
    store.SetULong(rf, "Objects", group);
    const uint32_t espa = ReadyEspaRule(s.espa, 2);
    store.SetULong(espa, "Objects", group);
    // The ESPA rule gets a pager with a number, 5, so that its badges are all the page has to ask
    // about.
    store.SetULong(espa, "EspaPagers", Make(store, "Ravik ESPA Pager", {{"Name", "P"}, {"Neuron", "5"}}));
    DeleteAsThePagesDo(store, {badge});
    // The rule still names the group, so its Objects text is not empty although no badge can be
    // reached through it.
    EXPECT_EQ(Saved(rf, "Objects"), std::to_string(group));
    for (const auto& [master, rule] : {std::pair{s.a, "Visit"}, std::pair{s.espa, "Espa 2"}}) {
        // No answer is queued in the prompter, and a question without one counts as No, so the
        // press ends with the button plain.
        EXPECT_FALSE(Download(master));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"No badges were selected for " + std::string(rule) +
                                                    ", are you sure you want to proceed?"});
        page.reset();
    }
}

TEST_F(RecordUsers, APagerWithoutANumberIsNeverPagedAsNumberZero) {
    const PageSite s = PageSite::Make(store);
    const uint32_t numbered = Make(store, "Ravik ESPA Pager", {{"Name", "Pager 7"}, {"Neuron", "7"}});
    const uint32_t none = Make(store, "Ravik ESPA Pager", {{"Name", "Spare"}, {"Neuron", "0"}});
    const uint32_t rule = ReadyEspaRule(s.espa, 1);
    // Starts with the numbered pager alone to show that the rule builds: neuron 7 becomes pager
    // number 7, with mask 1 for the first rule.
    store.SetString(rule, "EspaPagers", std::to_string(numbered));
    rulestest::ImageSummary image = BuildSavedImage(store, s.espa);
    ASSERT_TRUE(image.built) << image.error;
    EXPECT_EQ(image.pagers, (std::vector<std::vector<uint32_t>>{{7, 1}}));
    const std::string refusal =
        "The pager Spare has no number, so rule Espa 1 would page number 0. Give the pager a number, or "
        "take it out of the rule.";
    // Named itself, or through a group.
    const uint32_t group = Make(store, "Group", {{"Name", "Ward"}, {"MembersPID", "Ravik ESPA Pager"}});
    store.AddToGroup(group, none);
    for (uint32_t named : {none, group}) {
        // The good pager stays in the list beside the one without a number, which shows that a
        // single bad pager refuses the whole build instead of being left out.
        store.SetString(rule, "EspaPagers", std::to_string(numbered) + " " + std::to_string(named));
        image = BuildSavedImage(store, s.espa);
        EXPECT_FALSE(image.built);
        EXPECT_NE(image.error.find(refusal), std::string::npos) << image.error;
        // False shows that the page refuses before the build starts; a refusal by the builders
        // would leave the look at BuildFailed and give true.
        EXPECT_FALSE(Download(s.espa));
        EXPECT_EQ(Boxes(), std::vector<std::string>{refusal});
        page.reset();
    }
}

TEST_F(RecordUsers, BadgesWhoseIdsShareTheirLow32BitsRefuseTheBuildNamingBoth) {
    const PageSite s = PageSite::Make(store);
    // The ids have 12 hex digits, 48 bits, and differ only in the first four: 0001000000AB and
    // 0002000000AB both end in 000000AB, as does the short one.
    const std::string ids = std::to_string(Badge("Short", "0000000000AB")) + " " +
                            std::to_string(Badge("Long one", "0001000000AB")) + " " +
                            std::to_string(Badge("Long two", "0002000000AB"));
    const uint32_t rf = ReadyRule(s.a, "Entry");
    store.SetString(rf, "Objects", ids);
    const uint32_t espa = ReadyEspaRule(s.espa, 1);
    store.SetString(espa, "Objects", ids);
    for (uint32_t master : {s.a, s.espa}) {
        const rulestest::ImageSummary image = BuildSavedImage(store, master);
        EXPECT_FALSE(image.built);
        const std::string refusal =
            "The badges Short and Long one both have the badge id 000000AB on the master: a master knows a "
            "badge by its last 8 digits only. Change or delete one of them.";
        // Three badges collide, but the text names two, Short and Long one, the first two in the
        // rule's list. The search allows other text around the refusal in the error.
        EXPECT_NE(image.error.find(refusal), std::string::npos) << image.error;
    }
}

}  // namespace
}  // namespace pagetest
