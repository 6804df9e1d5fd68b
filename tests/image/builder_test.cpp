#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "core/store_util.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"
#include "tests/image/builder_fixture.h"

namespace {

using namespace Ravik2;
using namespace buildertest;
namespace fs = std::filesystem;

TEST(RfImageBuilder, MasterAloneGivesTheMinimalBlock) {
    Store s;
    uint32_t master = s.RfMaster();
    s.Add(RecordType::TimeZone,
          {{Key::Name, "Default"}, {Key::TimeStart, "0"}, {Key::TimeEnd, "86399"}, {Key::Days, "127"}});
    CLocalProcDB db(s.cache);
    std::string error;
    std::string path = Build(s, master, error, db);
    ASSERT_EQ(path, s.folder + "/LocalProc.bin") << error;

    LPImage want{};
    std::memset(&want, 0, sizeof want);
    want.header.magic = kImageMagic;
    want.header.timeZones[0] = PackTimeZone(0, 86399, 127, 0);
    want.deviceCount = 1;
    CopyFixed(want.devices[0].name, kDeviceNameLength, "Master");
    for (InputRecord& r : want.inputs) r.inputNumber = kInputUnused;
    EXPECT_EQ(std::memcmp(&db.GetImage(), &want, sizeof want), 0);
    EXPECT_EQ(fs::file_size(path), kImageSize);
}

TEST(RfImageBuilder, ActionTargetsAndRuleMask) {
    Store s;
    uint32_t master = s.RfMaster();
    std::string m = std::to_string(master);
    uint32_t groups[4];
    for (uint32_t& g : groups) {
        g = s.Add(RecordType::Group, {{Key::MembersPID, RecordType::RfReader}});
        uint32_t slave =
            s.Add(RecordType::RfSlave, {{Key::MasterId, m}, {Key::Neuron, Store::Hex(0x100 + g)}});
        s.cache.AddToGroup(g, slave);
        // Each group is named by an action of the master, so it is one of the master's groups.
        s.Add(RecordType::Output, {{Key::Master, m}, {Key::Port, "5"}, {Key::Devices, std::to_string(g)}});
    }
    uint32_t rules[4];
    for (uint32_t& r : rules) r = s.Rule(master, RecordType::Trigger, {});
    s.Add(RecordType::Output, {{Key::Master, m},
                               {Key::Port, "200"},
                               {Key::Devices, std::to_string(rules[0]) + " " + std::to_string(rules[3])}});
    CLocalProcDB db(s.cache);
    std::string error;
    ASSERT_FALSE(Build(s, master, error, db).empty()) << error;
    const LPImage& img = db.GetImage();
    CDWordArray list;
    s.cache.GetGroupDevices(master, list);
    ASSERT_EQ(list.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        int position = static_cast<int>(std::find(list.begin(), list.end(), groups[n]) - list.begin());
        EXPECT_EQ(img.actions[n].target, 0x80000000u | 1u << position);
    }
    EXPECT_EQ(img.actions[4].target, 0x9u);
}

// Every table refuses its overflow with a text naming it, and writes no file.
struct LimitCase {
    const char* name;
    bool espa;
    std::function<void(Store&, uint32_t master)> fill;
    const char* errorPart;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

void ManyRules(Store& s, uint32_t master, int count, const char* type) {
    for (int i = 0; i < count; ++i) s.Rule(master, type, {});
}

// Adds `count` time frames; the ids, in slot order.
std::vector<uint32_t> TimeFrames(Store& s, int count) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(
            s.Add(RecordType::TimeZone, {{Key::TimeEnd, std::to_string(100 + i)}, {Key::Days, "62"}}));
    return ids;
}

// Adds `count` slaves of the master; the ids, in the order the group member table takes them.
std::vector<uint32_t> Slaves(Store& s, uint32_t master, int count) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(s.Add(RecordType::RfSlave, {{Key::MasterId, std::to_string(master)},
                                                  {Key::Neuron, Store::Hex(0x1000 + i)}}));
    return ids;
}

// A device group of RF reader devices holding the given devices.
uint32_t DeviceGroup(Store& s, std::initializer_list<uint32_t> members) {
    uint32_t g = s.Add(RecordType::Group, {{Key::MembersPID, RecordType::RfReader}});
    for (uint32_t member : members) s.cache.AddToGroup(g, member);
    return g;
}

const LimitCase kLimits[] = {
    {"RfDevices", false,
     [](Store& s, uint32_t m) {
         for (int i = 0; i < 64; ++i)
             s.Add(RecordType::RfSlave,
                   {{Key::MasterId, std::to_string(m)}, {Key::Neuron, Store::Hex(0x1000 + i)}});
     },
     "devices can't exceed 64"},
    {"RfActions", false,
     [](Store& s, uint32_t m) {
         for (int i = 0; i < 33; ++i) s.Add(RecordType::Output, {{Key::Master, std::to_string(m)}});
     },
     "actions can't exceed 32"},
    {"RfRules", false, [](Store& s, uint32_t m) { ManyRules(s, m, 33, RecordType::Trigger); },
     "rules can't exceed 32"},
    {"RfBadges", false,
     [](Store& s, uint32_t m) {
         for (int i = 1; i <= 5001; ++i) s.Badge(static_cast<uint32_t>(i));
         s.Rule(m, RecordType::Trigger, {{Key::Objects, std::to_string(s.cache.GetAllBadgesGroup())}});
     },
     "Number of badges can't exceed 5000."},
    {"RfExpiries", false,
     [](Store& s, uint32_t m) {
         std::string objects;
         for (int i = 1; i <= 129; ++i)
             objects += std::to_string(s.Badge(static_cast<uint32_t>(i), 1700000000u + i)) + " ";
         s.Rule(m, RecordType::Trigger, {{Key::Objects, objects}});
     },
     "Number of expiry dates can't exceed 128."},
    {"RfInputs", false,
     [](Store& s, uint32_t m) {
         std::string pairs;
         for (int i = 0; i < 32; ++i) pairs += std::to_string(m) + " " + std::to_string(i) + " ";
         s.Rule(m, RecordType::Trigger, {{Key::Event, "7"}, {Key::InputDevices, pairs}});
     },
     "inputs can not exceeded 31."},
    {"RfGroups", false,
     [](Store& s, uint32_t m) {
         for (int i = 0; i < 31; ++i) {
             uint32_t g = s.Add(RecordType::Group, {{Key::MembersPID, RecordType::RfReader}});
             s.cache.AddToGroup(g, m);
             s.Add(RecordType::Output, {{Key::Master, std::to_string(m)}, {Key::Devices, std::to_string(g)}});
         }
     },
     "device groups can't exceed 30"},
    // The 17th time frame of the store gets no slot; naming it, alone or with a frame that has
    // one, would make the rule or action run at other times than the frames allow.
    {"RfRuleTimeFrameWithoutSlot", false,
     [](Store& s, uint32_t m) {
         std::vector<uint32_t> zones = TimeFrames(s, 17);
         s.Rule(m, RecordType::Trigger, {{Key::TimeZone, std::to_string(zones[16])}});
     },
     "time frames can't exceed 16"},
    {"RfActionTimeFrameWithoutSlot", false,
     [](Store& s, uint32_t m) {
         std::vector<uint32_t> zones = TimeFrames(s, 17);
         s.Add(RecordType::Output,
               {{Key::Master, std::to_string(m)},
                {Key::TimeZone, std::to_string(zones[0]) + " " + std::to_string(zones[16])}});
     },
     "time frames can't exceed 16"},
    // The group member table holds 16 devices: 16 slaves leave the master out, 17 the last
    // slave too. A group with such a device as the target or source would miss it.
    {"RfActionGroupMissesSlave", false,
     [](Store& s, uint32_t m) {
         std::vector<uint32_t> slaves = Slaves(s, m, 17);
         uint32_t g = DeviceGroup(s, {slaves[0], slaves[16]});
         s.Add(RecordType::Output, {{Key::Master, std::to_string(m)}, {Key::Devices, std::to_string(g)}});
     },
     "device group members can't exceed 16"},
    {"RfRuleGroupMissesMaster", false,
     [](Store& s, uint32_t m) {
         Slaves(s, m, 16);
         uint32_t g = DeviceGroup(s, {m});
         s.Rule(m, RecordType::Trigger, {{Key::Devices, std::to_string(g)}});
     },
     "device group members can't exceed 16"},
    {"EspaDevices", true,
     [](Store& s, uint32_t) {
         uint32_t rf = s.RfMaster();
         for (int i = 0; i < 400; ++i)
             s.Add(RecordType::RfSlave,
                   {{Key::MasterId, std::to_string(rf)}, {Key::Neuron, Store::Hex(0x1000 + i)}});
     },
     "devices can't exceed 400"},
    {"EspaRules", true, [](Store& s, uint32_t m) { ManyRules(s, m, 33, RecordType::EspaTrigger); },
     "rules can't exceed 32"},
    // Slot 0 holds the built-in zone: the 16th time frame gets no slot.
    {"EspaRuleTimeFrameWithoutSlot", true,
     [](Store& s, uint32_t m) {
         std::vector<uint32_t> zones = TimeFrames(s, 16);
         s.Rule(m, RecordType::EspaTrigger, {{Key::TimeZone, std::to_string(zones[15])}});
     },
     "time frames can't exceed 15"},
    {"EspaGroups", true,
     [](Store& s, uint32_t m) {
         uint32_t rf = s.RfMaster();
         for (int i = 0; i < 31; ++i) {
             uint32_t g = s.Add(RecordType::Group, {{Key::MembersPID, RecordType::Espa}});
             s.cache.AddToGroup(g, rf);
             s.Rule(m, RecordType::EspaTrigger, {{Key::Devices, std::to_string(g)}});
         }
     },
     "device groups can't exceed 30"},
    {"EspaPagers", true,
     [](Store& s, uint32_t m) {
         for (int i = 0; i < 513; ++i)
             s.Add(RecordType::Pager, {{Key::Neuron, std::to_string(1000 + i)},
                                       {Key::Name, std::string("P").append(std::to_string(i))}});
         s.Rule(m, RecordType::EspaTrigger, {{Key::EspaPagers, std::to_string(s.cache.GetAllPagersGroup())}});
     },
     "pagers can't exceed 512"},
    {"EspaInputs", true,
     [](Store& s, uint32_t m) {
         std::string pairs;
         for (int i = 0; i < 32; ++i) pairs += std::to_string(m) + " " + std::to_string(i) + " ";
         s.Rule(m, RecordType::EspaTrigger, {{Key::Event, "7"}, {Key::InputDevices, pairs}});
     },
     "inputs can not exceeded 31."},
};

class ImageLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(ImageLimits, FailWithTextAndWriteNothing) {
    const LimitCase& c = GetParam();
    Store s;
    s.Add(RecordType::Group,
          {{Key::Name, "All Badges"}, {Key::MembersPID, RecordType::Badge}, {Key::IsAll, "1"}});
    s.Add(RecordType::Group,
          {{Key::Name, "All Pagers"}, {Key::MembersPID, RecordType::Pager}, {Key::IsAll, "1"}});
    uint32_t master = c.espa ? s.EspaMaster() : s.RfMaster();
    c.fill(s, master);
    std::string error, path;
    if (c.espa) {
        CEspaLocalProcDB db(s.cache);
        path = Build(s, master, error, db);
    } else {
        CLocalProcDB db(s.cache);
        path = Build(s, master, error, db);
    }
    EXPECT_EQ(path, "");
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    EXPECT_TRUE(s.FolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tables, ImageLimits, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// A time frame without a slot, or a device without a group member entry, that no rule or
// action of the master uses leaves the build as it was: the frames and devices that fit are
// written, the rest only logged.
TEST(RfImageBuilder, OverflowNoRuleUsesStillBuilds) {
    Store s;
    uint32_t master = s.RfMaster();
    std::string m = std::to_string(master);
    std::vector<uint32_t> zones = TimeFrames(s, 17);
    std::vector<uint32_t> slaves = Slaves(s, master, 17);
    uint32_t used = DeviceGroup(s, {slaves[0], slaves[15]});
    // Listed by the rule, so one of the master's groups, but neither its source nor a target.
    uint32_t unused = DeviceGroup(s, {slaves[16], master});
    s.Add(RecordType::Output, {{Key::Master, m},
                               {Key::Port, "3"},
                               {Key::Devices, std::to_string(used)},
                               {Key::TimeZone, std::to_string(zones[15])}});
    s.Rule(master, RecordType::Trigger,
           {{Key::Devices, std::to_string(used) + " " + std::to_string(unused)},
            {Key::TimeZone, std::to_string(zones[0])}});

    CLocalProcDB db(s.cache);
    std::string error;
    ASSERT_FALSE(Build(s, master, error, db).empty()) << error;
    const LPImage& img = db.GetImage();
    EXPECT_EQ(TimeZoneEnd(img.header.timeZones[15]), 115u);
    EXPECT_EQ(img.actions[0].target, kTargetGroupFlag | 0x1u);
    EXPECT_EQ(img.actions[0].timeZoneMask, 0x8000u);
    EXPECT_EQ(img.triggers[0].source, kTargetGroupFlag | 0x1u);
    EXPECT_EQ(img.triggers[0].timeZoneMask, 0x1u);
    for (int n = 0; n < kRfGroupMemberSlots; ++n) EXPECT_EQ(img.groupMembers[n].deviceId, 0x1000u + n) << n;
    EXPECT_EQ(img.groupMembers[0].groupMask, 0x1u);
    EXPECT_EQ(img.groupMembers[15].groupMask, 0x1u);
}

TEST(ImageBuilders, FailuresAlwaysCarryAText) {
    Store s;
    std::string error;
    CLocalProcDB rf(s.cache);
    EXPECT_EQ(Build(s, 4242, error, rf), "");
    EXPECT_EQ(error, "Invalid master");

    // A device group of another master's kind is not one of this master's groups.
    uint32_t master = s.RfMaster();
    uint32_t foreign =
        s.Add(RecordType::Group, {{Key::Name, "Foreign"}, {Key::MembersPID, RecordType::Espa}});
    s.cache.AddToGroup(foreign, master);
    s.Rule(master, RecordType::Trigger, {{Key::Devices, std::to_string(foreign)}});
    error.clear();
    CLocalProcDB rf2(s.cache);
    EXPECT_EQ(Build(s, master, error, rf2), "");
    EXPECT_NE(error.find("Foreign"), std::string::npos) << error;

    // A duration that is no number of seconds, or too long for 32 bits of milliseconds.
    for (const char* duration : {"4294968", "abc"}) {
        Store d;
        uint32_t m = d.RfMaster();
        d.Add(RecordType::Output,
              {{Key::Master, std::to_string(m)}, {Key::Name, "Slow"}, {Key::Duration, duration}});
        CLocalProcDB db(d.cache);
        error.clear();
        EXPECT_EQ(Build(d, m, error, db), "");
        EXPECT_NE(error.find("Slow"), std::string::npos) << error;
    }

    // An image folder that cannot be written.
    Store w;
    uint32_t espa = w.EspaMaster();
    CEspaLocalProcDB db(w.cache);
    db.SetImageFolder("/proc/no-such-folder");
    error.clear();
    EXPECT_EQ(db.BuildImage(espa, error), "");
    EXPECT_FALSE(error.empty());
}

// A build that cannot have the store lock builds nothing and says why, for both kinds.
TEST(ImageBuilders, BusyStoreRefusesTheBuild) {
    Store s;
    const uint32_t rfMaster = s.RfMaster();
    const uint32_t espaMaster = s.EspaMaster();
    std::string rfError, espaError;
    CLocalProcDB rf(s.cache);
    CEspaLocalProcDB espa(s.cache);
    {
        storetest::LockHolder holder;
        storetest::RunTogether({[&] { EXPECT_EQ(Build(s, rfMaster, rfError, rf), ""); },
                                [&] { EXPECT_EQ(Build(s, espaMaster, espaError, espa), ""); }});
    }
    const std::string busy = "Fail to build image. The configuration store is busy; please try again.";
    EXPECT_EQ(rfError, busy);
    EXPECT_EQ(espaError, busy);
    EXPECT_TRUE(s.FolderEmpty());
}

// Without a folder of its own, a build writes "Image" beside the program, created on the first
// build and replaced by the next; a path with "/" only is no failure.
TEST(ImageBuilders, DefaultFolderIsImageBesideTheProgram) {
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "Image";
    const bool existed = fs::exists(folder);
    Store s;
    uint32_t espa = s.EspaMaster();
    for (int build = 0; build < 2; ++build) {
        CEspaLocalProcDB db(s.cache);
        std::string error;
        EXPECT_EQ(db.BuildImage(espa, error), (folder / "ESPALocalProc.bin").string()) << error;
        EXPECT_EQ(fs::file_size(folder / "ESPALocalProc.bin"), kImageSize);
    }
    if (!existed) fs::remove_all(folder);
}

TEST(EspaImageBuilder, PagerNumbersAreDecimal) {
    Store s;
    uint32_t master = s.EspaMaster();
    uint32_t p1 = s.Add(RecordType::Pager, {{Key::Name, "P1"}, {Key::Neuron, "000000001234"}});
    uint32_t p2 = s.Add(RecordType::Pager, {{Key::Name, "P2"}, {Key::Neuron, "000000000017"}});
    s.Rule(master, RecordType::EspaTrigger,
           {{Key::EspaPagers, std::to_string(p1) + " " + std::to_string(p2)}});
    CEspaLocalProcDB db(s.cache);
    std::string error;
    ASSERT_FALSE(Build(s, master, error, db).empty()) << error;
    EXPECT_EQ(db.GetImage().pagers[0].pagerNumber, 1234u);
    EXPECT_EQ(db.GetImage().pagers[1].pagerNumber, 17u);

    // A pager "number" with hexadecimal letters is refused, not paged as some other number.
    s.cache.SetStdString(p2, Key::Neuron, "0000000000AB");
    CEspaLocalProcDB again(s.cache);
    error.clear();
    EXPECT_EQ(Build(s, master, error, again), "");
    EXPECT_NE(error.find("P2"), std::string::npos) << error;
}

TEST(Holidays, RangesAcrossMonthsAndTheYearEnd) {
    Store s;
    auto holiday = [&](const char* date, const char* types) {
        s.Add(RecordType::Holiday, {{Key::Date, date}, {Key::Calendar, types}});
    };
    holiday("12 30 1 1", "1");  // across the year end
    holiday("2 28 3 1", "2");   // 29 February only in a leap year
    holiday("2 30 3 1", "4");   // not a date: skipped
    holiday("13 1 13 2", "4");  // not a date: skipped
    holiday("5 1 5", "8");      // three numbers: skipped
    for (int year : {2025, 2028}) {
        CLocalProcDB db(s.cache);
        db.SetHolidayYear(year);
        db.WriteHolidays();
        const HolidayBitmap& b = db.GetImage().header.holidays;
        EXPECT_EQ(GetHolidayTypes(b, 12, 30), 1);
        EXPECT_EQ(GetHolidayTypes(b, 12, 31), 1);
        EXPECT_EQ(GetHolidayTypes(b, 1, 1), 1);
        EXPECT_EQ(GetHolidayTypes(b, 1, 2), 0);
        EXPECT_EQ(GetHolidayTypes(b, 2, 28), 2);
        EXPECT_EQ(GetHolidayTypes(b, 2, 29), year == 2028 ? 2 : 0);
        EXPECT_EQ(GetHolidayTypes(b, 3, 1), 2);
        int marked = 0;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) marked += GetHolidayTypes(b, m, d) != 0;
        EXPECT_EQ(marked, year == 2028 ? 6 : 5);
    }
}

}  // namespace
