// Saving an action row: the checks in their order with their messages, what a refusal has already
// written, the stored form of By Location, History and several devices (one shared group), and
// the time-frame question.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "row_edit.h"

namespace actiontest {
namespace {

using Ravik2::RecordType::Group;

// The first four cases each break two neighbouring fields, so the message proves which check runs
// first: an empty name together with an empty port reports the name. "display deactivated" works
// the same way, as its device would also fail the RDU check if that one ran earlier.
TEST(ActionTableSave, ChecksInTheirOrder) {
    CCache store;
    const Site s = Site::Make(store);
    struct Case {
        const char* what;
        Fields fields;
        std::string message;
        bool nameWritten = false;  // the device checks come after "Name" is written
    };
    const Case cases[] = {
        {"no name", {{"Name", ""}, {"Port", ""}}, "Fail to save. Output name can't be empty"},
        {"no port", {{"Port", ""}, {"Action", ""}}, "Fail to save. Port can't be empty"},
        {"no action", {{"Action", "-1"}, {"Duration", ""}}, "Fail to save. Action can't be empty"},
        {"no duration", {{"Duration", ""}, {"Devices", ""}}, "Fail to save. Duration can't be empty"},
        {"no device", {{"Devices", ""}}, "Fail to save. Choose at least one device"},
        {"no rule", {{"Port", "200"}, {"Devices", ""}}, "Fail to save. Choose at least one rule"},
        {"display deactivated",
         {{"Port", "254"}, {"Action", "0"}, {"Devices", std::to_string(s.io4)}},
         "Fail to save. Display port can not use deactivate action"},
        {"display on no RDU",
         {{"Port", "254"}, {"Devices", std::to_string(s.io4)}},
         "Fail to save. Only RDU devices are allowed when the output is display",
         true},
        {"wiegand on a proximity reader",
         {{"Port", "255"}, {"Devices", std::to_string(s.prox)}},
         "Fail to save. Only Proximity or LF devices are allowed when the output is wiegand",
         true},
        {"a port one device lacks",
         {{"Port", "3"}, {"Devices", std::to_string(s.io2)}},
         "Fail to save.One of the devices doesn't have port 3",
         true},
    };
    // Each case gets its own dialog and action, while the store and its devices are shared by all
    // the cases.
    for (const Case& c : cases) {
        ActionDialog d(store, s.master);
        const uint32_t action = MakeAction(store, s.master, c.fields);
        const int row = d.Add(action);
        // The stored and the typed name differ from here on, so the Name field read after the
        // refusal tells whether the save had already written to the record.
        store.SetString(action, "Name", "Stored");
        rulestest::EditAction(*d.table, row, [](ActionRow& r) { r.name = "Typed"; });
        // The empty name has to be put in the row itself, since the edit above has just typed one.
        // The case is recognised by its first field, so a case about the name must list "Name"
        // first.
        if (c.fields.front().first == "Name")
            rulestest::EditAction(*d.table, row, [](ActionRow& r) { r.name = ""; });
        EXPECT_FALSE(d.Save(row)) << c.what;
        // The action is named under the refusal: the typed name, or the stored one for none.
        const std::string who = c.fields.front().first == "Name" ? "Stored" : "Typed";
        // Exactly one box is expected even when two fields are wrong: the save stops at its first
        // refusal.
        EXPECT_EQ(d.Boxes(), std::vector<std::string>{c.message + "\nAction: " + who}) << c.what;
        // A refusal by a device check undoes nothing: the record keeps the typed name although the
        // save returned false.
        EXPECT_EQ(Field(store, action, "Name"), c.nameWritten ? "Typed" : "Stored") << c.what;
    }
}

TEST(ActionTableSave, StoredForms) {
    CCache store;
    const Site s = Site::Make(store);
    ActionDialog d(store, s.master);

    const uint32_t byLocation = MakeAction(store, s.master, {});
    int row = d.Add(byLocation);
    d.ChooseDevices(row, {kByLocationId});
    d.Choose(row, CListCtrlOutputs::kPort, 6);
    ASSERT_TRUE(d.Save(row));
    // By Location is stored as the fixed text 255, where an ordinary choice stores a record id.
    EXPECT_EQ(Field(store, byLocation, "Devices"), "255");
    EXPECT_EQ(Field(store, byLocation, "Port"), "6");

    const uint32_t history = MakeAction(store, s.master, {});
    row = d.Add(history);
    d.Choose(row, CListCtrlOutputs::kPort, OutputPort::kHistory);
    ASSERT_TRUE(d.Save(row));
    // History saves with -1, the very Action that is refused for an ordinary port, and with no
    // duration or device, so those checks do not apply to port 253.
    EXPECT_EQ(Field(store, history, "Action"), "-1");
    EXPECT_EQ(Field(store, history, "Duration"), "");
    EXPECT_EQ(Field(store, history, "Devices"), "");
    EXPECT_EQ(Field(store, history, "Port"), "253");
    // The Action of a History row stays empty when the port becomes an output again.
    d.Choose(row, CListCtrlOutputs::kPort, 0);
    // Duration and device are filled in again so that the Action is the only thing left to refuse.
    rulestest::EditAction(*d.table, row, [](ActionRow& r) { r.duration = "1"; });
    d.ChooseDevices(row, {s.master});
    EXPECT_FALSE(d.Save(row));
    EXPECT_EQ(d.Boxes(), std::vector<std::string>{"Fail to save. Action can't be empty\nAction: " +
                                                  Field(store, history, "Name")});

    const uint32_t rules = MakeAction(store, s.master, {{"Port", "200"}});
    row = d.Add(rules);
    d.ChooseDevices(row, {s.rule});
    ASSERT_TRUE(d.Save(row));
    // With port 200 the Devices field holds the id of the chosen rule instead of a device.
    EXPECT_EQ(Field(store, rules, "Devices"), std::to_string(s.rule));
    EXPECT_EQ(Field(store, rules, "Duration"), "5");
    EXPECT_EQ(Field(store, rules, "Action"), "255");
}

TEST(ActionTableSave, SeveralDevicesShareOneGroup) {
    CCache store;
    const Site s = Site::Make(store);
    // Groups are counted before the first save, so the final comparison does not depend on how
    // many the site already has.
    CDWordArray groupsBefore;
    store.GetIdsOfType(Group, groupsBefore);
    ActionDialog d(store, s.master);
    const uint32_t first = MakeAction(store, s.master, {});
    const uint32_t second = MakeAction(store, s.master, {});
    const int a = d.Add(first);
    const int b = d.Add(second);
    d.ChooseDevices(a, {s.master, s.io4, s.io2});
    ASSERT_TRUE(d.Save(a));
    // Devices holds a single id, so for three devices the save stores the id of a Group record
    // that lists them.
    const std::string group = Field(store, first, "Devices");
    const uint32_t groupId = static_cast<uint32_t>(std::stoul(group));
    EXPECT_EQ(Field(store, groupId, "ProgramId"), Group);
    EXPECT_EQ(Field(store, groupId, "MembersPID"), "Ravik RF RDR");
    CDWordArray members;
    store.GetGroupMembers(groupId, members);
    EXPECT_EQ(members.size(), 3u);
    // Membership is kept on both sides: the group finds its members, and the member's own Groups
    // field names the group.
    EXPECT_EQ(Field(store, s.io2, "Groups"), group);

    // Saved again, and another action on the same devices: the same group, taken out of the
    // page's list of unused groups.
    CDWordArray unused{groupId, 4242};
    // SaveRow is called directly here to pass in the list of unused groups. Only the id of the
    // group in use leaves it; 4242 stays.
    ASSERT_TRUE(d.table->SaveRow(a, unused));
    EXPECT_EQ(unused, CDWordArray{4242});
    // The same three devices in another order must find the existing group: the match is by
    // members, not by sequence.
    d.ChooseDevices(b, {s.io2, s.master, s.io4});
    ASSERT_TRUE(d.Save(b));
    EXPECT_EQ(Field(store, second, "Devices"), group);
    CDWordArray groupsAfter;
    store.GetIdsOfType(Group, groupsAfter);
    // Three saves on two actions add one group in total.
    EXPECT_EQ(groupsAfter.size(), groupsBefore.size() + 1);

    // Loaded back, the row shows the group's members.
    ActionDialog again(store, s.master);
    const int row = again.Add(second);
    // The names follow the group's order, not the order in which this action's devices were
    // chosen.
    EXPECT_EQ(again.Text(row, CListCtrlOutputs::kDevices), "Reader,IO Four,IO Two");
}

TEST(ActionTableSave, TimeFrameQuestion) {
    CCache store;
    const Site s = Site::Make(store);
    ActionDialog d(store, s.master);
    const uint32_t action = MakeAction(store, s.master, {{"TimeZone", ""}, {"Name", "Stored"}});
    const int row = d.Add(action);
    rulestest::EditAction(*d.table, row, [](ActionRow& r) { r.name = "Typed"; });
    // No answer is queued, so the question does not get its Yes and the save is refused.
    EXPECT_FALSE(d.Save(row));
    EXPECT_EQ(d.Boxes(), std::vector<std::string>{
                             "No time frame was selected for Typed, are you sure you want to proceed?"});
    // The question comes before the name is written, so declining leaves the record as it was.
    EXPECT_EQ(Field(store, action, "Name"), "Stored");
    d.prompter.QueueAnswer(Controls::IDYES);
    EXPECT_TRUE(d.Save(row));
    EXPECT_EQ(Field(store, action, "Name"), "Typed");
    // Yes accepts the missing time frame as it is; no default is filled in.
    EXPECT_EQ(Field(store, action, "TimeZone"), "");
}

}  // namespace
}  // namespace actiontest
