// The grouped list's logic without widgets: the badge sort, the find, the group commands and
// drops, the badge cells and the heard badge with automatic enrolment.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "badges/badgelist.h"
#include "badges/groupedlistform.h"
#include "page_store.h"

namespace badgetest {
namespace {

using namespace Badges;
using Badges::Lists::SortState;

class GroupedList : public ::testing::Test {
protected:
    void SetUp() override { ids.Fill(store, 0); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : form.Entries().Items()) {
            std::string name;
            store.GetString(entry.record, "Name", name);
            names.push_back(name);
        }
        return names;
    }
    // A badge; an empty name leaves it without "Name" (the store would make "" unique).
    uint32_t Add(const std::string& name, const std::string& neuron) {
        const uint32_t id = testsupport::CStoreBuilder(store).Badge(name, neuron);
        if (name.empty()) store.DeleteField(id, "Name");
        return id;
    }

    CCache store;
    PageStore ids;
    SortState sort;
    Lists::CGroupedListForm form{store, BadgeList::Kind(), sort};
};

// Names are unique in the store; badges without a name share the empty key.
TEST_F(GroupedList, SortIsStableByteWiseAndFollowsColumnAndDirection) {
    const uint32_t x1 = Add("", "000000000003");
    const uint32_t abe = Add("abe", "000000000001");
    const uint32_t x2 = Add("", "000000000002");
    const uint32_t zed = Add("Zed", "000000000004");
    const uint32_t ete = Add("\xE9t\xE9", "000000000005");  // above every ASCII letter byte-wise
    struct Case {
        int column, direction;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {0, Lists::kAscending, {x1, x2, zed, abe, ete}}, {0, Lists::kDescending, {ete, abe, zed, x1, x2}},
        {1, Lists::kAscending, {abe, x2, x1, zed, ete}}, {1, Lists::kDescending, {ete, zed, x1, x2, abe}},
        {0, Lists::kUnsorted, {x1, abe, x2, zed, ete}},
    };
    for (const Case& c : cases) {
        form.LoadMembers(ids.all);  // store order
        sort.column = c.column;
        sort.direction = c.direction;
        form.SortEntries();
        std::vector<uint32_t> order;
        for (const auto& entry : form.Entries().Items()) order.push_back(entry.record);
        EXPECT_EQ(order, c.order) << c.column << "/" << c.direction;
    }
}

// 5,000 names of random bytes, many repeated, against python3's stable sort of the same bytes.
TEST_F(GroupedList, SortOrderEqualsPythonStableSort) {
    std::mt19937 random(7);
    std::vector<uint32_t> records;
    for (int i = 0; i < 5000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) name += static_cast<char>(0x20 + random() % 0xDF);
        char neuron[16];
        std::snprintf(neuron, sizeof neuron, "%012X", i + 1);
        records.push_back(Add(name, neuron));
    }
    const std::string keysFile = ::testing::TempDir() + "/badge_keys.txt";
    const std::string orderFile = ::testing::TempDir() + "/badge_order.txt";
    {
        std::ofstream out(keysFile);
        for (const uint32_t id : records) {
            std::string name;
            store.GetString(id, "Name", name);
            for (const unsigned char c : name) out << std::hex << (c >> 4) << (c & 15);
            out << std::dec << " " << id << "\n";
        }
    }
    const std::string script =
        "import sys\n"
        "rows=[l.split() for l in open(sys.argv[1])]\n"
        "rows.sort(key=lambda r: bytes.fromhex(r[0]), reverse=sys.argv[3]=='d')\n"
        "open(sys.argv[2],'w').write(' '.join(r[1] for r in rows))\n";
    for (const char* direction : {"a", "d"}) {
        // Python's reverse keeps equal keys in their order, as the descending merge does.
        const std::string command =
            "python3 -c \"" + script + "\" " + keysFile + " " + orderFile + " " + direction;
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(orderFile);
        std::vector<uint32_t> expected;
        for (uint32_t id; in >> id;) expected.push_back(id);
        form.LoadMembers(ids.all);
        sort.direction = direction[0] == 'a' ? Lists::kAscending : Lists::kDescending;
        form.SortEntries();
        std::vector<uint32_t> got;
        for (const auto& entry : form.Entries().Items()) got.push_back(entry.record);
        EXPECT_EQ(got, expected) << direction;
    }
}

TEST_F(GroupedList, FindTakesTheFirstMatchInAnyCase) {
    Add("Anna", "00000000AB12");
    Add("Hanna", "000000000AB1");
    Add("Jo", "000000000099");
    form.LoadMembers(ids.all);
    struct Case {
        const char* text;
        int field, row;
    };
    const Case cases[] = {{"NN", 0, 0},  {"hAn", 0, 1}, {"ab1", 1, 0}, {"0099", 1, 2},
                          {"zz", 0, -1}, {"Jo", 1, -1}, {"", 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(form.Find(c.text, c.field), c.row) << c.text;
}

// Letter case is folded for the Windows-1252 letters too; signs and letters without a capital
// of their own match only themselves. Empty names are found by nothing.
TEST_F(GroupedList, FindFoldsWindows1252Letters) {
    Add("", "000000000010");
    Add("Zo\xEB", "000000000011");        // Zoe with diaeresis
    Add("\x9Aime \x9C", "000000000012");  // s caron, oe
    Add("Stra\xDF"
        "e \xD7",
        "000000000013");             // sharp s, multiplication sign
    Add("\xFFves", "000000000014");  // y with diaeresis
    form.LoadMembers(ids.all);
    struct Case {
        const char* text;
        int row;
    };
    const Case cases[] = {{"ZO\xCB", 1}, {"zo\xEB", 1}, {"\x8AIME \x8C", 2}, {"STRASSE", -1},
                          {"\xDF", 3},   {"\xF7", -1},  {"\x9FVES", 4},      {"\xDE", -1}};
    for (const Case& c : cases) EXPECT_EQ(form.Find(c.text, 0), c.row) << c.text;
}

// The keys an entry carries follow the list: an entry added after the load, and a record edited
// while listed (its keys forgotten), are found and sorted by their stored values.
TEST_F(GroupedList, KeysFollowAddedAndEditedEntries) {
    const uint32_t anna = Add("Anna", "000000000001");
    Add("Bert", "000000000002");
    form.LoadMembers(ids.all);
    EXPECT_EQ(form.Find("bert", 0), 1);
    const uint32_t carl = Add("Carl", "000000000003");
    form.Entries().Add(carl);
    EXPECT_EQ(form.Find("carl", 0), 2);
    store.SetString(anna, "Name", "Zora");
    form.Entries().ForgetKeys(0);
    EXPECT_EQ(form.Find("zora", 0), 0);
    EXPECT_EQ(form.Find("anna", 0), -1);
    sort.column = 0;
    sort.direction = Lists::kAscending;
    form.SortEntries();
    std::vector<std::string> expected = {"Bert", "Carl", "Zora"};
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(form.Find("zora", 0), 2);  // the keys moved with their entries
}

TEST_F(GroupedList, GroupsListedAndOrdered) {
    std::vector<Lists::GroupRow> rows = form.ReadGroups();
    const auto names = [&] {
        std::string text;
        for (const auto& row : rows) text += row.name + ";";
        return text;
    };
    EXPECT_EQ(names(), "All Badges;G2;G3;G1;");
    form.SortGroups(rows, 0, false);
    EXPECT_EQ(names(), "All Badges;G1;G2;G3;");
    form.SortGroups(rows, 0, true);  // keeps ascending, then turns the sign
    EXPECT_EQ(names(), "All Badges;G1;G2;G3;");
    form.SortGroups(rows, 0, true);
    EXPECT_EQ(names(), "All Badges;G3;G2;G1;");
    form.SortGroups(rows, 1, true);  // another column keeps the order and the sign
    EXPECT_EQ(names(), "All Badges;G3;G2;G1;");
    EXPECT_EQ(sort.groupSign, 1);
}

TEST_F(GroupedList, GroupCommandsKeepTheAllGroupAndReportTheStoredName) {
    std::string stored;
    const uint32_t group = form.NewGroup("G1", stored);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(stored, "G1_1");  // the store keeps names unique
    EXPECT_TRUE(form.IsListedGroup(group));
    EXPECT_EQ(form.RenameGroup(group, "G2"), "G2_1");
    EXPECT_EQ(form.RenameGroup(ids.all, "x"), "");
    EXPECT_EQ(form.RenameGroup(ids.pagerGroup, "x"), "");
    EXPECT_FALSE(form.DeleteGroup(ids.all));
    EXPECT_FALSE(form.DeleteGroup(0));
    EXPECT_FALSE(form.DeleteGroup(ids.deviceGroup));
    EXPECT_TRUE(form.DeleteGroup(group));
    EXPECT_FALSE(store.Exists(group));
}

TEST_F(GroupedList, DropAddsOnlyNonMembers) {
    const uint32_t a = Add("a", "000000000001"), b = Add("b", "000000000002");
    store.AddToGroup(ids.g1, a);
    EXPECT_EQ(form.Drop(ids.g1, {a, b, 0}), 1);
    EXPECT_EQ(store.GetGroupMemberCount(ids.g1), 2u);
    EXPECT_EQ(form.Drop(ids.g1, {a, b}), 0);
    EXPECT_EQ(form.Drop(ids.all, {a, b}), 0);
    EXPECT_EQ(form.Drop(a, {b}), 0);  // not a group
    EXPECT_EQ(store.GetGroupMemberCount(ids.all), 2u);
}

TEST_F(GroupedList, RemovingRowsActsOnEachOnceAndKeepsTheRest) {
    for (int i = 0; i < 6; ++i)
        store.AddToGroup(ids.g1, Add(std::string("b").append(std::to_string(i)),
                                     std::string("00000000000").append(std::to_string(i + 1))));
    form.LoadMembers(ids.g1);
    form.RemoveFromGroup(ids.g1, {4, 1, 1, 9});
    EXPECT_EQ(Names(), (std::vector<std::string>{"b0", "b2", "b3", "b5"}));
    EXPECT_EQ(store.GetGroupMemberCount(ids.g1), 4u);
    form.DeleteRecords({0, 3});
    EXPECT_EQ(Names(), (std::vector<std::string>{"b2", "b3"}));
    CDWordArray badges;
    store.GetIdsOfType("RavikBadge", badges);
    EXPECT_EQ(badges.size(), 4u);  // b1 and b4 were only taken out of the group
}

TEST_F(GroupedList, BadgeCells) {
    const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const uint32_t badge = Add("Ann", "1234");
    struct Case {
        const char* key;
        long value;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {"Expiry", 255, BadgeList::kExpiration, "No Expiration Date"},
        {"Expiry", 1765267112, BadgeList::kExpiration, "Tue Dec 09 07:58:32 2025"},
        {"Expiry", 0, BadgeList::kExpiration, "Thu Jan 01 00:00:00 1970"},
        {"Expiry", 4102444800, BadgeList::kExpiration, "Fri Jan 01 00:00:00 2100"},  // after 2038
        {"LastSeen", 0, BadgeList::kLastSeen, ""},
        {"LastSeen", 1765267112, BadgeList::kLastSeen, "07:58:32"},
    };
    for (const Case& c : cases) {
        store.SetULong(badge, c.key, static_cast<uint32_t>(c.value));
        EXPECT_EQ(BadgeList::CellText(store, badge, c.column), c.text) << c.value;
    }
    EXPECT_EQ(BadgeList::CellText(store, badge, BadgeList::kName), "Ann");
    EXPECT_EQ(BadgeList::CellText(store, badge, BadgeList::kRfid), "000000001234");  // the store pads
    store.DeleteField(badge, "Neuron");
    EXPECT_EQ(BadgeList::CellText(store, badge, BadgeList::kRfid), "000000");
    store.SetULong(badge, "LastSeen", 10000);
    EXPECT_TRUE(BadgeList::HeardRecently(store, badge, 14999));
    EXPECT_FALSE(BadgeList::HeardRecently(store, badge, 15000));
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

TEST_F(GroupedList, HeardBadgesEnrolOnceWithZeroWidenedIds) {
    store.SetInt(1, "AutoEnroll", 1);
    struct Case {
        uint32_t id;
        const char* neuron;
        const char* name;
    };
    const Case cases[] = {{0x1234, "000000001234", "Badge[00001234]"},
                          {0x12345678, "000012345678", "Badge[12345678]"},
                          {0, "000000000000", "Badge[00000000]"},
                          {0x80001234, "000080001234", "Badge[80001234]"}};
    for (const Case& c : cases) {
        RavikNG::BadgeEvent event;
        event.badgeId = c.id;
        const BadgeList::Enrolled first = BadgeList::OnHeard(store, event);
        ASSERT_TRUE(first.created) << c.name;
        std::string neuron, name;
        store.GetString(first.record, "Neuron", neuron);
        store.GetString(first.record, "Name", name);
        EXPECT_EQ(neuron, c.neuron);
        EXPECT_EQ(name, c.name);
        uint32_t expiry = 0;
        store.GetULong(first.record, "Expiry", expiry);
        EXPECT_EQ(expiry, 255u);
        if (c.id == 0) continue;  // 000000000000 is no Neuron: nothing finds it
        // A second report that still says "unknown" (it was queued) finds the badge.
        const BadgeList::Enrolled again = BadgeList::OnHeard(store, event);
        EXPECT_FALSE(again.created);
        EXPECT_EQ(again.record, first.record);
        event.badgeRecord = first.record;
        EXPECT_EQ(BadgeList::OnHeard(store, event).record, 0u);
    }
    store.SetInt(1, "AutoEnroll", 0);
    RavikNG::BadgeEvent event;
    event.badgeId = 0x777;
    EXPECT_EQ(BadgeList::OnHeard(store, event).record, 0u);
    EXPECT_EQ(store.FindByNeuron(0x777), 0u);
}

}  // namespace
}  // namespace badgetest
