// The choice of the pickers as one table for badges and pagers: starting list, clicks, the
// resulting list, the checks of the shown group's records and the refusal.
#include "badges/selection.h"

#include <gtest/gtest.h>

#include "badges/badgelist.h"
#include "badges/badgestext.h"
#include "core/cache.h"
#include "core/records.h"
#include "support/store_builder.h"

namespace badgetest {
namespace {

using namespace Badges::Lists;

// Two groups G and H of one record type: records a, b, c in G; c, d in H; e in neither.
struct Installation {
    CCache store;
    uint32_t all = 0, g = 0, h = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
    explicit Installation(const std::string& type) {
        const testsupport::CStoreBuilder make(store);
        make.System();
        all = make.Group("All", type, true);
        g = make.Group("G", type);
        h = make.Group("H", type);
        for (uint32_t* id : {&a, &b, &c, &d, &e}) *id = make.Record(type);
        for (const uint32_t id : {a, b, c}) store.AddToGroup(g, id);
        for (const uint32_t id : {c, d}) store.AddToGroup(h, id);
    }
};

// One step: a check-box click on a group row (G or H by name) or on a record row of the shown
// group.
struct Step {
    char kind;           // 'g': group row, 'r': record row
    const char* target;  // group name, or record name (a..e)
};

class Selection : public ::testing::TestWithParam<std::string> {};

TEST_P(Selection, ClicksTable) {
    struct Case {
        const char* what;
        std::vector<std::string> start;
        const char* shown;  // the group whose records are listed
        std::vector<Step> clicks;
        std::vector<std::string> list;
        std::string checked;  // flags of the listed records, in order
        int refusal;
    };
    const std::vector<Case> cases = {
        {"G chosen and shown, one member unchecked", {"G"}, "G", {{'r', "b"}}, {"a", "c"}, "101", 0},
        {"G chosen, H shown, a member of G unchecked",
         {"G"},
         "H",
         {{'r', "c"}},
         {"G"},
         "10",
         Badges::IDS_CHECKED_BY_GROUP},
        {"the shown group checked after members", {"a", "b"}, "G", {{'g', "G"}}, {"G"}, "111", 0},
        {"a group unchecked takes its members", {"G", "c", "e"}, "G", {{'g', "G"}}, {"e"}, "000", 0},
        {"check, uncheck, check", {}, "H", {{'r', "d"}, {'r', "d"}, {'r', "d"}}, {"d"}, "01", 0},
        {"records before groups are reordered", {"e", "H", "a"}, "H", {}, {"H", "e", "a"}, "11", 0},
        {"an id of a deleted record is kept", {"x", "d"}, "H", {{'r', "c"}}, {"x", "d", "c"}, "11", 0},
    };
    Installation site(GetParam());
    const std::map<std::string, uint32_t> ids = {{"G", site.g}, {"H", site.h}, {"a", site.a}, {"b", site.b},
                                                 {"c", site.c}, {"d", site.d}, {"e", site.e}, {"x", 999999}};
    for (const Case& c : cases) {
        CSelection selection(site.store);
        std::vector<uint32_t> start;
        for (const auto& name : c.start) start.push_back(ids.at(name));
        selection.SetList(start);
        const uint32_t shown = ids.at(c.shown);
        CEntryArray entries;
        CDWordArray members;
        site.store.GetGroupMembers(shown, members);
        for (const uint32_t member : members) entries.Add(member);
        selection.ApplyFlags(entries);
        int refusal = 0;
        for (const Step& step : c.clicks) {
            const uint32_t id = ids.at(step.target);
            if (step.kind == 'g') {
                if (selection.Holds(id))
                    selection.UncheckGroup(id, true, entries);
                else
                    selection.CheckGroup(id, id == shown, entries);
                continue;
            }
            const auto click =
                selection.ClickRecord(entries.Find(id), shown, selection.Holds(shown), entries);
            refusal = click.refusal ? click.refusal.textId : refusal;
        }
        std::vector<uint32_t> expected;
        for (const auto& name : c.list) expected.push_back(ids.at(name));
        EXPECT_EQ(selection.List(), expected) << c.what;
        std::string checked;
        for (const Entry& entry : entries.Items()) checked += entry.flag ? '1' : '0';
        EXPECT_EQ(checked, c.checked) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what;
    }
}
INSTANTIATE_TEST_SUITE_P(Pickers, Selection, ::testing::Values("RavikBadge", "Ravik ESPA Pager"));

}  // namespace
}  // namespace badgetest
