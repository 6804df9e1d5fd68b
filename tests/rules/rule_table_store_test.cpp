// What the rule tables store, read back by the independent python reader of the store file: any
// device, device groups made and reused, the inputs of an input rule, devices that share a name
// or hold a ",", and rows that were never painted.
#include <gtest/gtest.h>

#include "core/textlist.h"
#include "rule_fixture.h"
#include "rules/rulechoices.h"
#include "store_reader.h"

namespace rulestest {
namespace {

using namespace Rules;

std::string Of(const StoreFile& file, uint32_t id, const char* key) {
    const auto record = file.find(std::to_string(id));
    if (record == file.end()) return "<no record>";
    const auto field = record->second.find(key);
    return field == record->second.end() ? "<no field>" : field->second;
}

// Whether a blank-separated list holds the word.
bool Lists(const std::string& list, const std::string& word) {
    std::vector<std::string> words;
    Ravik2::Split(list, ' ', words);
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The device groups in the file: group id -> its type, and for each device the groups it is in.
std::vector<std::string> GroupsOfType(const StoreFile& file, const std::string& type) {
    std::vector<std::string> groups;
    for (const auto& [id, fields] : file) {
        const auto program = fields.find("ProgramId");
        const auto members = fields.find("MembersPID");
        if (program != fields.end() && program->second == "Group" && members != fields.end() &&
            members->second == type)
            groups.push_back(id);
    }
    return groups;
}

TEST(RuleTableStore, AnyDeviceStoresAllOnesAndLoadsBack) {
    CCache store;
    const Site s = Site::Make(store);
    RfDialog d(store, s.readerA);
    const uint32_t chosen =
        MakeRule(store, s.readerA, {{"Name", "Chosen"}, {"Event", "2"}, {"EventData", "0"}});
    // A rule as the rule copy between masters writes it.
    const uint32_t copied = MakeRule(
        store, s.readerA, {{"Name", "Copied"}, {"Event", "2"}, {"EventData", "0"}, {"Devices", "-1"}});
    d.Add(chosen);
    d.Add(copied);
    d.EndEdit(0, kDeviceColumn, "<Any Device>", -1, {kAnyDevice});
    EXPECT_EQ(d.Text(1, kDeviceColumn), "<Any Device>");
    EXPECT_EQ(d.Save(0, false), 1);
    EXPECT_EQ(d.Save(1, false), 1);
    const StoreFile file = ReadSavedStore(store);
    EXPECT_EQ(Of(file, chosen, "Devices"), "4294967295");
    EXPECT_EQ(Of(file, copied, "Devices"), "4294967295");
    EXPECT_EQ(Of(file, chosen, "InputDevices"), "");
    d.Add(chosen);
    EXPECT_EQ(d.Text(2, kDeviceColumn), "<Any Device>");
    EXPECT_EQ(Ids(d.Row(2).devices), "4294967295");
}

TEST(RuleTableStore, SeveralDevicesShareOneGroupOfTheMastersType) {
    CCache store;
    const Site s = Site::Make(store);
    struct Case {
        const char* name;
        bool espa;
        uint32_t master;
        std::vector<uint32_t> devices;
        const char* type;
    };
    const Case cases[] = {
        {"RF table: master and slave", false, s.readerA, {s.readerA, s.slaveA}, "Ravik RF RDR"},
        {"ESPA table: two masters", true, s.espa, {s.readerA, s.readerB}, "Ravik ESPA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t other =
            Make(store, "Group", {{"Name", std::string("Unused ") + c.name}, {"MembersPID", c.type}});
        CDWordArray unused{other};
        std::vector<uint32_t> rules;
        auto save = [&](auto& d) {
            for (const char* name : {"First", "Second"}) {
                const uint32_t rule =
                    MakeRule(store, c.master, {{"Name", name}, {"Event", "1"}, {"EventData", "1"}}, c.espa);
                const int row = d.Add(rule);
                d.EndEdit(row, kDeviceColumn, "x", -1, c.devices);
                EXPECT_EQ(d.Save(row, false, &unused), 1);
                rules.push_back(rule);
                // The page lists the new group among those it considers unused.
                if (rules.size() == 1) unused.push_back(std::stoul(Field(store, rule, "Devices")));
            }
        };
        if (c.espa) {
            EspaDialog d(store, c.master);
            save(d);
        } else {
            RfDialog d(store, c.master);
            save(d);
        }
        const StoreFile file = ReadSavedStore(store);
        const std::string group = Of(file, rules[0], "Devices");
        // One new group, both rules name it, both devices are its members; reused, it left the
        // page's list of unused groups.
        std::vector<std::string> expected{std::to_string(other), group};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(GroupsOfType(file, c.type), expected);
        EXPECT_EQ(Of(file, rules[1], "Devices"), group);
        for (uint32_t device : c.devices) EXPECT_TRUE(Lists(Of(file, device, "Groups"), group)) << device;
        EXPECT_EQ(Ids(unused), std::to_string(other));
    }
}

TEST(RuleTableStore, InputRuleShowsAndStoresItsInputs) {
    CCache store;
    const Site s = Site::Make(store);
    store.SetString(s.ioA, "InputEnable", "1");
    store.SetString(s.ioA, "InputName_3", "Back Door");
    store.SetString(s.rduA, "InputEnable", "0");
    const std::string io = std::to_string(s.ioA);
    const std::string inputs = io + " 2 " + std::to_string(s.rduA) + " 0 " + io + " 32";
    const uint32_t rule = MakeRule(
        store, s.readerA,
        {{"Name", "Door"}, {"Event", "7"}, {"EventData", "0"}, {"InputDevices", inputs}, {"Devices", "9"}});
    RfDialog d(store, s.readerA);
    const int row = d.Add(rule);
    // The disabled device's input is left out of the display, not out of the stored text.
    EXPECT_EQ(d.Text(row, kDeviceColumn), "IO A:Back Door,<Any Device>:<Unknown Input>");
    EXPECT_EQ(d.Row(row).inputs, inputs);
    // A new data value keeps the inputs.
    d.EndEdit(row, kDataColumn, "Close", 1);
    EXPECT_EQ(d.Text(row, kDeviceColumn), "IO A:Back Door,<Any Device>:<Unknown Input>");
    EXPECT_EQ(d.Save(row, false), 1);
    const StoreFile file = ReadSavedStore(store);
    EXPECT_EQ(Of(file, rule, "InputDevices"), inputs);
    EXPECT_EQ(Of(file, rule, "Devices"), "0");
    EXPECT_EQ(Of(file, rule, "EventData"), "1");
}

TEST(RuleTableStore, EachDeviceStoresTheRecordChosenWhateverItsName) {
    CCache store;
    const Site s = Site::Make(store);
    store.SetString(s.slaveA, "Name", "Door");
    store.SetString(s.irA, "Name", "Door");
    store.SetString(s.proxA, "Name", "A,B");
    RfDialog d(store, s.readerA);
    struct Case {
        uint32_t device;
        const char* text;
    };
    std::vector<std::pair<uint32_t, uint32_t>> saved;  // rule, device
    for (const Case& c : {Case{s.irA, "Door"}, Case{s.slaveA, "Door"}, Case{s.proxA, "A,B"}}) {
        const uint32_t rule = MakeRule(store, s.readerA, {{"Name", "R"}, {"Event", "6"}});
        const int row = d.Add(rule);
        d.EndEdit(row, kDeviceColumn, c.text, -1, {c.device});
        EXPECT_EQ(d.Save(row, false), 1);
        saved.push_back({rule, c.device});
    }
    const StoreFile file = ReadSavedStore(store);
    for (const auto& [rule, device] : saved) {
        EXPECT_EQ(Of(file, rule, "Devices"), std::to_string(device));
        // And loads back as that device.
        const int row = d.Add(rule);
        EXPECT_EQ(Ids(d.Row(row).devices), std::to_string(device));
    }
    EXPECT_EQ(d.Text(d.table->GetItemCount() - 1, kDeviceColumn), "A,B");
}

TEST(RuleTableStore, ARowNeverPaintedStoresAsAPaintedOne) {
    CCache store;
    const Site s = Site::Make(store);
    // A short table: the last row lies below what it shows.
    RfDialog d(store, s.readerA, "Admin", QSize(700, 110));
    d.Show();
    const Fields time = {
        {"Name", "Time"}, {"Event", "12"}, {"EventData", "1"}, {"Devices", std::to_string(s.readerA)}};
    const uint32_t shown = MakeRule(store, s.readerA, time);
    d.Add(shown);
    for (int i = 0; i < 6; ++i) d.Add(MakeRule(store, s.readerA, {{"Name", "Filler"}, {"Event", "9"}}));
    const uint32_t hidden = MakeRule(store, s.readerA, time);
    const int last = d.Add(hidden);
    Settle();
    ASSERT_GT(d.table->rowViewportPosition(last), d.Viewport()->height());
    ASSERT_TRUE(d.Viewport()->grab().isNull() == false);
    EXPECT_EQ(d.Save(0, false), 1);
    EXPECT_EQ(d.Save(last, false), 1);
    const StoreFile file = ReadSavedStore(store);
    for (uint32_t rule : {shown, hidden}) {
        SCOPED_TRACE(rule);
        EXPECT_EQ(Of(file, rule, "EventData"), "");
        EXPECT_EQ(Of(file, rule, "Devices"), "0");
    }
}

}  // namespace
}  // namespace rulestest
