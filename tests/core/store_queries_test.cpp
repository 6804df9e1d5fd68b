// Store queries, groups and cascading delete over a small installation.
#include <gtest/gtest.h>

#include <functional>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storeread.h"
#include "store_util.h"

namespace {

// Two RF reader masters with a slave, rules and actions each, an ESPA interface, badges,
// pagers, their all-groups and device groups.
struct Installation {
    CCache cache;
    uint32_t allBadges, allPagers, master, otherMaster, espa, slave, badge1, badge2, pager;
    uint32_t rule, action, otherRule, badgeGroup;
    uint32_t usedGroup, otherGroup, unusedGroup, emptyGroup;

    uint32_t Make(const char* type, const char* name) {
        const uint32_t id = cache.CreateRecord(type);
        if (name) cache.SetString(id, "Name", name);
        return id;
    }
    uint32_t Group(const char* name, const char* membersType, CDWordArray members) {
        const uint32_t id = Make("Group", name);
        cache.SetString(id, "MembersPID", membersType);
        for (uint32_t member : members) cache.AddToGroup(id, member);
        return id;
    }
    Installation() {
        cache.CreateRecord("System");
        for (const char* type : Ravik2::kDeviceTypeNames) cache.AddTypeName(type);
        allBadges = Make("Group", "All Badges");
        cache.SetString(allBadges, "MembersPID", "RavikBadge");
        cache.SetInt(allBadges, "IsAll", 1);
        allPagers = Make("Group", "All Pagers");
        cache.SetString(allPagers, "MembersPID", "Ravik ESPA Pager");
        cache.SetInt(allPagers, "IsAll", 1);
        master = Make("Ravik RF RDR", "Reader A");
        otherMaster = Make("Ravik RF RDR", "Reader B");
        espa = Make("Ravik ESPA", "Pager Desk");
        slave = Make("Ravik RF Slave", "Bus 1");
        cache.SetULong(slave, "MasterId", master);
        badge1 = Make("RavikBadge", "Anna");
        badge2 = Make("RavikBadge", "Bert");
        cache.SetString(badge1, "Neuron", "12AB34");
        pager = Make("Ravik ESPA Pager", "Pager 1");
        badgeGroup = Group("Staff", "RavikBadge", {badge1, badge2});
        usedGroup = Group("Readers A", "Ravik RF RDR", {slave});
        otherGroup = Group("Readers B", "Ravik RF RDR", {otherMaster});
        unusedGroup = Group("Readers C", "Ravik RF RDR", {slave});
        emptyGroup = Group("Readers D", "Ravik RF RDR", {});
        rule = Make("LPTrigger", "Door");
        cache.SetULong(rule, "Master", master);
        cache.SetIdList(rule, "Devices", {usedGroup});
        action = Make("LPOutput", "Open");
        cache.SetULong(action, "Master", master);
        cache.SetIdList(action, "Devices", {emptyGroup, slave});
        otherRule = Make("LPTrigger", "Door");
        cache.SetULong(otherRule, "Master", otherMaster);
        cache.SetIdList(otherRule, "Devices", {otherGroup});
    }
};

CDWordArray Ids(std::function<bool(CDWordArray&)> query) {
    CDWordArray ids;
    EXPECT_TRUE(query(ids));
    return ids;
}

}  // namespace

TEST(StoreQueries, TypesAndQueryClasses) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_EQ(Ids([&](auto& l) { return c.GetIdsOfType("NGSlaveDevice", l); }),
              (CDWordArray{s.slave, s.espa}));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetIdsOfType("NGDevice", l); }),
              (CDWordArray{s.master, s.otherMaster, s.slave, s.espa}));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetIdsOfType("ravikbadge", l); }),
              (CDWordArray{s.badge1, s.badge2}));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetDeviceIds(l); }),
              (CDWordArray{s.master, s.otherMaster, s.espa, s.slave}));
    EXPECT_TRUE(c.IsDeviceType("ravik rf rdr"));
    EXPECT_FALSE(c.IsDeviceType("RavikBadge"));
    EXPECT_TRUE(c.IsDeviceRecord(s.slave));
    EXPECT_TRUE(c.IsReaderType(s.slave));
    EXPECT_FALSE(c.IsReaderType(s.master));
    EXPECT_TRUE(c.IsProgramId(s.badge1, "RavikBadge"));
    EXPECT_FALSE(c.IsProgramId(s.badge1, "ravikbadge"));
    EXPECT_TRUE(c.IsProgramId(4711, ""));
    EXPECT_FALSE(c.IsProgramId(4711, "RavikBadge"));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetTriggers(s.master, l); }), CDWordArray{s.rule});
    EXPECT_EQ(Ids([&](auto& l) { return c.GetOutputs(s.master, l); }), CDWordArray{s.action});
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetTriggers(s.slave, l); }).empty());
    EXPECT_EQ(Ids([&](auto& l) { return c.FindByULong("Master", s.master, l); }),
              (CDWordArray{s.rule, s.action}));
    EXPECT_EQ(Ids([&](auto& l) { return c.FindByString("Name", "Door", l); }),
              (CDWordArray{s.rule, s.otherRule}));
}

TEST(StoreQueries, FindingRecords) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_EQ(c.FindByName("ANNA", "RavikBadge"), s.badge1);
    EXPECT_EQ(c.FindByName("staff", "Group"), s.badgeGroup);
    EXPECT_EQ(c.FindByName("bus 1", "NGDevice"), s.slave);
    EXPECT_EQ(c.FindByName("Open", "LPOutput"), 0u);
    EXPECT_EQ(c.FindByName("Door", "LPTrigger"), 0u);
    EXPECT_EQ(c.FindByName("Anna", ""), 0u);
    EXPECT_EQ(c.FindByName("Nobody", "RavikBadge"), 0u);
    EXPECT_EQ(c.FindChildByName(s.master, "LPTrigger", "open"), s.action);  // kind LPTrigger: actions
    EXPECT_EQ(c.FindChildByName(s.master, "NGDevice", "DOOR"), s.rule);
    EXPECT_EQ(c.FindChildByName(s.otherMaster, "NGDevice", "Door"), s.otherRule);
    EXPECT_EQ(c.FindChildByName(s.master, "NGDevice", ""), 0u);
    EXPECT_EQ(c.FindByNeuron(0x12AB34), s.badge1);
    EXPECT_EQ(c.FindByNeuron(0x12AB35), 0u);
    std::vector<std::string> texts;
    EXPECT_TRUE(c.GetAllIdTexts(texts));
    EXPECT_EQ(texts.front(), "1");
}

TEST(StoreQueries, GroupMembershipBothWays) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_EQ(c.GetAllBadgesGroup(), s.allBadges);
    EXPECT_EQ(c.GetAllPagersGroup(), s.allPagers);
    EXPECT_TRUE(c.IsInGroup(s.allBadges, s.badge2));  // listed nowhere, member all the same
    EXPECT_FALSE(c.IsInGroup(s.allBadges, s.pager));
    EXPECT_TRUE(c.IsInGroup(s.allPagers, s.pager));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupMembers(s.allBadges, l); }),
              (CDWordArray{s.badge1, s.badge2}));
    EXPECT_EQ(c.GetGroupMemberCount(s.allPagers), 1u);
    EXPECT_EQ(c.GetGroupMemberCount(s.badge1), 0u);

    std::string groups;
    c.GetStdString(s.badge1, "Groups", groups);
    EXPECT_EQ(groups, std::to_string(s.badgeGroup));
    c.RemoveFromGroup(s.badgeGroup, s.badge1);
    c.GetStdString(s.badge1, "Groups", groups);
    EXPECT_EQ(groups, "");
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupMembers(s.badgeGroup, l); }), CDWordArray{s.badge2});
    EXPECT_FALSE(c.IsInGroup(s.badgeGroup, s.badge1));

    EXPECT_EQ(c.FindGroupWithMembers(s.badge2, {s.badge2}), s.badgeGroup);
    EXPECT_EQ(c.FindGroupWithMembers(s.badge2, {s.badge1, s.badge2}), s.allBadges);
    EXPECT_EQ(c.FindGroupWithMembers(s.badge2, {s.badge1}), 0u);
    EXPECT_EQ(c.FindGroupWithMembers(s.slave, {s.slave}), 0u);  // its groups are of the master type

    CDWordArray expanded;
    EXPECT_TRUE(c.ExpandGroups({s.master, s.badgeGroup, s.allBadges, 4711, s.master}, expanded));
    EXPECT_EQ(expanded, (CDWordArray{s.master, s.badge2, s.badge1}));
}

TEST(StoreQueries, GroupDevicesAreTheGroupsAMastersRulesAndActionsName) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupDevices(s.master, l); }), CDWordArray{s.usedGroup});
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupDevices(s.otherMaster, l); }), CDWordArray{s.otherGroup});
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetGroupDevices(s.espa, l); }).empty());
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetGroupDevices(s.slave, l); }).empty());
    // An ESPA interface's group holds RF readers; its rule names it.
    const uint32_t espaGroup = s.Group("Desk readers", "Ravik ESPA", {s.slave});
    const uint32_t espaRule = s.Make("EspaLPTrigger", "Page");
    c.SetULong(espaRule, "Master", s.espa);
    c.SetIdList(espaRule, "Devices", {espaGroup});
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupDevices(s.espa, l); }), CDWordArray{espaGroup});
}

TEST(StoreQueries, DefaultTimeZoneIsCreatedOnce) {
    CCache cache;
    cache.CreateRecord("System");
    EXPECT_TRUE(cache.CreateDefaultTimeZone());
    EXPECT_TRUE(cache.CreateDefaultTimeZone());
    CDWordArray zones;
    cache.GetIdsOfType("LPTimeZone", zones);
    ASSERT_EQ(zones.size(), 1u);
    std::string text;
    cache.Serialize(text);
    EXPECT_NE(text.find("[1001]\r\nDays=127\r\nEnabled=1\r\nName=Default\r\nProgramId=LPTimeZone\r\n"
                        "TimeEnd=86399\r\nTimeStart=0\r\n\r\n"),
              std::string::npos);
    CCache other;
    const uint32_t named = other.CreateRecord("LPTimeZone");
    other.SetString(named, "Name", "Night");
    other.CreateDefaultTimeZone();
    zones.clear();
    other.GetIdsOfType("LPTimeZone", zones);
    EXPECT_EQ(zones, CDWordArray{named});
}

TEST(StoreQueries, DeletingAnRfMasterRemovesItsRulesAndActionsAndUnlinksSlaves) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_TRUE(c.DeleteObject(s.master));
    EXPECT_FALSE(c.Exists(s.master));
    EXPECT_FALSE(c.Exists(s.rule));
    EXPECT_FALSE(c.Exists(s.action));
    EXPECT_TRUE(c.Exists(s.otherRule));
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetSlaves(s.master, l); }).empty());
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetMasters(l); }).empty());
    uint32_t masterId = 0;
    c.GetDWord(s.slave, "MasterId", masterId);
    EXPECT_EQ(masterId, s.master);  // the slave still names it
    EXPECT_EQ(Ids([&](auto& l) { return c.GetIdsOfType("LPTrigger", l); }), CDWordArray{s.otherRule});
    EXPECT_FALSE(c.DeleteObject(s.master));
}

TEST(StoreQueries, DeletingASlaveOrAGroupCleansTheLinks) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_TRUE(c.DeleteObject(s.slave));
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetSlaves(s.master, l); }).empty());
    EXPECT_TRUE(Ids([&](auto& l) { return c.GetGroupMembers(s.usedGroup, l); }).empty());

    EXPECT_TRUE(c.DeleteObject(s.badgeGroup));
    std::string groups = "x";
    c.GetStdString(s.badge1, "Groups", groups);
    EXPECT_EQ(groups, "");
    c.GetStdString(s.badge2, "Groups", groups);
    EXPECT_EQ(groups, "");
    EXPECT_EQ(c.FindByName("Staff", "Group"), 0u);
}

TEST(StoreQueries, RemoveObjectHasNoCascadeButDeleteObjectHas) {
    Installation s;
    CCache& c = s.cache;
    EXPECT_TRUE(c.RemoveObject(s.badge1));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupMembers(s.badgeGroup, l); }),
              (CDWordArray{s.badge1, s.badge2}));
    EXPECT_EQ(c.FindByNeuron(0x12AB34), 0u);
    EXPECT_EQ(c.FindByName("Anna", "RavikBadge"), 0u);
    EXPECT_FALSE(c.RemoveObject(s.badge1));

    EXPECT_TRUE(c.DeleteObject(s.badge2));
    EXPECT_EQ(Ids([&](auto& l) { return c.GetGroupMembers(s.badgeGroup, l); }), CDWordArray{s.badge1});
    EXPECT_EQ(c.FindByName("Bert", "RavikBadge"), 0u);
    const uint32_t again = s.Make("RavikBadge", "Bert");
    EXPECT_EQ(c.FindByName("Bert", "RavikBadge"), again);
}

TEST(StoreQueries, AccessorsReportALockTheyCouldNotHave) {
    CCache cache;
    const uint32_t id = cache.CreateRecord("Group");
    cache.SetString(id, "Devices", "1 2");
    storetest::LockHolder holder;
    CDWordArray ids{7};
    EXPECT_FALSE(cache.GetIdList(id, "Devices", ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(cache.CreateRecord("Group"), 0u);
    // The value reads give the empty value.
    EXPECT_EQ(Ravik2::Text(cache, id, "Devices"), "");
    EXPECT_TRUE(Ravik2::Ids(cache, id, "Devices").empty());
    holder.Release();
    EXPECT_TRUE(cache.GetIdList(id, "Devices", ids));
    EXPECT_EQ(ids, (CDWordArray{1, 2}));
    EXPECT_EQ(Ravik2::Text(cache, id, "Devices"), "1 2");
}
