// Copy of rules and actions between masters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "comm/readermanager.h"
#include "image/localprocdb.h"
#include "manager_fixture.h"

using namespace managertest;
using RavikNG::CReaderManager;

namespace {

class RuleCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = MakeRecord("Ravik RF RDR", {{"Neuron", "00000000CD34"}, {"Name", "Source"}});
        target = MakeRecord("Ravik RF RDR", {{"Neuron", "0011223344AB12"}, {"Name", "Target"}});
        slave =
            MakeRecord("Ravik IR RDR", {{"Neuron", "000000000777"}, {"MasterId", std::to_string(source)}});
        group = MakeRecord("Group", {{"Name", "Doors"}, {"MembersPID", "Ravik RF RDR"}});
        store.AddToGroup(group, source);
    }

    uint32_t MakeRecord(const std::string& type,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
        return managertest::MakeRecord(store, type, fields);
    }
    std::string Field(uint32_t id, const std::string& key) { return managertest::Field(store, id, key); }
    CDWordArray Outputs(uint32_t master) { return Ravik2::Outputs(store, master); }
    CDWordArray Triggers(uint32_t master) { return Ravik2::Triggers(store, master); }
    uint32_t Action(uint32_t master, const std::string& port, const std::string& devices) {
        return MakeRecord("LPOutput", {{"Master", std::to_string(master)},
                                       {"Port", port},
                                       {"Action", "2"},
                                       {"Duration", "5"},
                                       {"TimeZone", "2"},
                                       {"Devices", devices},
                                       {"Name", "act"}});
    }

    CCache store;
    CReaderManager manager{store};
    uint32_t source = 0, target = 0, slave = 0, group = 0;
};

// Three actions and two rules: the target's old ones go, the copies name the target, the
// actions the rules use and the rules a "Rule"-port action names are the copies.
TEST_F(RuleCopyTest, CopiesActionsAndRulesWithTheirReferencesRemapped) {
    const uint32_t oldAction = Action(target, "1", "");
    const uint32_t oldRule = MakeRecord("LPTrigger", {{"Master", std::to_string(target)}, {"Event", "1"}});
    const uint32_t foreignAction = Action(target + 1000, "1", "");

    const uint32_t a1 = Action(source, "1", std::to_string(source));
    const uint32_t a2 = Action(source, "3", std::to_string(slave));
    const uint32_t a3 = Action(source, "200", "");  // names the rules, filled below
    const uint32_t r1 =
        MakeRecord("LPTrigger", {{"Master", std::to_string(source)},
                                 {"Event", "7"},
                                 {"EventData", "4"},
                                 {"InputDevices", std::to_string(source) + " 3 1234 5"},
                                 {"Outputs", std::to_string(a1) + " " + std::to_string(foreignAction)},
                                 {"DisplayMsg", "Hello"},
                                 {"TimeRequired", "9"},
                                 {"Objects", "11 12"},
                                 {"Group", "77"}});
    const uint32_t r2 = MakeRecord("LPTrigger", {{"Master", std::to_string(source)},
                                                 {"Event", "1"},
                                                 {"Devices", std::to_string(group)},
                                                 {"Outputs", std::to_string(a2) + " " + std::to_string(a3)}});
    store.SetString(a3, "Devices", std::to_string(r1) + " " + std::to_string(r2));

    manager.CopyMasterRules(source, target);

    EXPECT_FALSE(store.Exists(oldAction));
    EXPECT_FALSE(store.Exists(oldRule));
    const CDWordArray actions = Outputs(target);
    const CDWordArray rules = Triggers(target);
    ASSERT_EQ(actions.size(), 3u);
    ASSERT_EQ(rules.size(), 2u);
    const uint32_t c1 = actions[0], c2 = actions[1], c3 = actions[2];
    const uint32_t cr1 = rules[0], cr2 = rules[1];

    // Actions.
    EXPECT_EQ(Field(c1, "Devices"), std::to_string(target));
    EXPECT_EQ(Field(c2, "Devices"), "");  // a slave of the source is not the target's
    EXPECT_EQ(Field(c3, "Devices"), std::to_string(cr1) + " " + std::to_string(cr2));
    EXPECT_EQ(Field(c1, "Port"), "1");
    EXPECT_EQ(Field(c1, "Action"), "2");
    EXPECT_EQ(Field(c1, "Duration"), "5");
    EXPECT_EQ(Field(c1, "TimeZone"), "2");
    EXPECT_EQ(Field(c1, "Master"), std::to_string(target));
    EXPECT_EQ(Field(c1, "Name").rfind("Action[AB12]", 0), 0u) << Field(c1, "Name");
    EXPECT_NE(Field(c1, "Name"), Field(c2, "Name"));

    // The input rule keeps only the source's own input, moved to the target.
    EXPECT_EQ(Field(cr1, "InputDevices"), std::to_string(target) + " 3");
    EXPECT_EQ(Field(cr1, "Outputs"), std::to_string(c1));  // the other master's action is dropped
    EXPECT_EQ(Field(cr1, "Devices"), "");
    EXPECT_EQ(Field(cr1, "EventData"), "4");
    EXPECT_EQ(Field(cr1, "DisplayMsg"), "Hello");
    EXPECT_EQ(Field(cr1, "TimeRequired"), "9");
    EXPECT_EQ(Field(cr1, "Objects"), "11 12");
    EXPECT_FALSE(store.HasField(cr1, "Group"));
    EXPECT_EQ(Field(target, "InputEnable"), "1");
    EXPECT_EQ(Field(cr1, "Name").rfind("Rule[AB12]", 0), 0u) << Field(cr1, "Name");

    // A group holding the source master becomes the target master.
    EXPECT_EQ(Field(cr2, "Devices"), std::to_string(target));
    EXPECT_EQ(Field(cr2, "Outputs"), std::to_string(c2) + " " + std::to_string(c3));

    // The source is untouched.
    EXPECT_EQ(Ids(Outputs(source)), Ids({a1, a2, a3}));
    EXPECT_EQ(Ids(Triggers(source)), Ids({r1, r2}));
}

// What an action's "Devices" becomes in the copy.
TEST_F(RuleCopyTest, ActionDeviceTable) {
    struct Case {
        std::string devices;
        std::string expected;  // "T" stands for the target's id
    };
    const std::vector<Case> cases = {
        {"255", "255"},  {"", "0"},      {"SRC", "T"},
        {"SLAVE", ""},   {"GROUP", "T"}, {"HEXSRC 5", "T"},  // the first id, read with automatic base
        {"WIDESRC", ""},  // past 32 bits: reads as 4294967295, never wraps onto the source's id
    };
    for (const Case& c : cases) {
        std::string devices = c.devices;
        if (devices == "SRC") devices = std::to_string(source);
        if (devices == "SLAVE") devices = std::to_string(slave);
        if (devices == "GROUP") devices = std::to_string(group);
        if (devices == "WIDESRC") devices = std::to_string((uint64_t{1} << 32) + source);
        if (devices == "HEXSRC 5") {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%X 5", source);
            devices = hex;
        }
        const uint32_t action = Action(source, "1", devices);
        const uint32_t copy = manager.CopyAction(action, target);
        ASSERT_NE(copy, 0u);
        const std::string expected = c.expected == "T" ? std::to_string(target) : c.expected;
        EXPECT_EQ(Field(copy, "Devices"), expected) << "devices " << c.devices;
    }
    EXPECT_EQ(manager.CopyAction(0, target), 0u);
    EXPECT_EQ(manager.CopyAction(Action(source, "1", ""), 0), 0u);
}

// A copy order naming the source among its targets skips it (the source keeps its rules);
// a target named twice ends as if named once.
TEST_F(RuleCopyTest, SourceAmongTargetsIsSkippedAndRepeatedTargetsCopyOnce) {
    const uint32_t a1 = Action(source, "1", std::to_string(source));
    const uint32_t r1 = MakeRecord("LPTrigger", {{"Master", std::to_string(source)},
                                                 {"Event", "1"},
                                                 {"Devices", "4294967295"},
                                                 {"Outputs", std::to_string(a1)}});

    manager.CopyLocalProcRules(source, {source, target, target});

    EXPECT_EQ(Ids(Outputs(source)), Ids({a1}));
    EXPECT_EQ(Ids(Triggers(source)), Ids({r1}));
    const CDWordArray rules = Triggers(target);
    ASSERT_EQ(Outputs(target).size(), 1u);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(Field(rules[0], "Devices"), "-1");
    EXPECT_EQ(Field(rules[0], "Outputs"), std::to_string(Outputs(target)[0]));
}

// Durations are decimal seconds: Export LP and then Import LP keep 2.5 and 0.5 exactly, and the
// image built for the last master holds 2500 and 500 ms (a whole-second copy gave 2000 and 0).
TEST_F(RuleCopyTest, DecimalDurationsSurviveARoundTripIntoTheImage) {
    const uint32_t third = MakeRecord("Ravik RF RDR", {{"Neuron", "0000000099EF"}, {"Name", "Third"}});
    const uint32_t a1 = Action(source, "1", "");
    const uint32_t a2 = Action(source, "2", "");
    store.SetString(a1, "Duration", "2.5");
    store.SetString(a2, "Duration", "0.5");
    MakeRecord("LPTrigger", {{"Master", std::to_string(source)},
                             {"Event", "1"},
                             {"Outputs", std::to_string(a1) + " " + std::to_string(a2)}});

    manager.CopyLocalProcRules(source, {target});  // Export LP from the source
    manager.CopyMasterRules(target, third);        // Import LP into the third from the target

    const CDWordArray actions = Outputs(third);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(Field(actions[0], "Duration"), "2.5");
    EXPECT_EQ(Field(actions[1], "Duration"), "0.5");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("rulecopy-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CLocalProcDB db(store);
    db.SetImageFolder(folder.string());
    db.SetHolidayYear(2025);
    std::string error;
    ASSERT_FALSE(db.BuildImage(third, error).empty()) << error;
    EXPECT_EQ(db.GetImage().actions[0].durationMs, 2500u);
    EXPECT_EQ(db.GetImage().actions[1].durationMs, 500u);
    std::filesystem::remove_all(folder);
}

}  // namespace
