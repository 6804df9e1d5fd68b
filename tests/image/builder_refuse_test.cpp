// Stored values that an image cannot hold as they are: the builders refuse the build naming
// what is wrong and write no file, or leave out what no rule names; what they write passes the
// import check.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/import.h"
#include "image/localprocdb.h"
#include "tests/image/builder_fixture.h"

namespace {

using namespace Ravik2;
using namespace buildertest;

// The rule of the master's kind, named "Door rule".
uint32_t NamedRule(Store& s, uint32_t master, bool espa,
                   std::initializer_list<std::pair<const char*, std::string>> more) {
    uint32_t rule = s.Rule(master, espa ? RecordType::EspaTrigger : RecordType::Trigger, more);
    s.cache.SetStdString(rule, Key::Name, "Door rule");
    return rule;
}

// For ESPA stores, the RF reader master whose slaves the image lists; the RF master itself
// otherwise.
uint32_t ReaderOf(Store& s, uint32_t master, bool espa) {
    return espa ? s.RfMaster() : master;
}

uint32_t NamedBadge(Store& s, const char* name, const char* neuron, const char* expiry) {
    uint32_t badge = s.Add(RecordType::Badge, {{Key::Name, name}, {Key::Neuron, neuron}});
    if (expiry) s.cache.SetStdString(badge, Key::Expiry, expiry);
    return badge;
}

uint32_t Frame(Store& s, const char* name, const char* start, const char* end, const char* days,
               const char* holidays) {
    return s.Add(RecordType::TimeZone, {{Key::Name, name},
                                        {Key::TimeStart, start},
                                        {Key::TimeEnd, end},
                                        {Key::Days, days},
                                        {Key::Holidays, holidays}});
}

struct RefuseCase {
    const char* name;
    std::function<void(Store&, uint32_t master, bool espa)> fill;
    std::vector<const char*> named;  // texts the refusal must hold
};

void PrintTo(const RefuseCase& c, std::ostream* os) {
    *os << c.name;
}

// A badge named by the rule, in the store before it.
void BadgeRule(Store& s, uint32_t master, bool espa, const char* neuron, const char* expiry) {
    uint32_t ok = NamedBadge(s, "Good", "000000000010", "255");
    uint32_t badge = NamedBadge(s, "Zoe", neuron, expiry);
    NamedRule(s, master, espa, {{Key::Objects, std::to_string(ok) + " " + std::to_string(badge)}});
}

// A time frame with the given values named by the rule, after a frame that can be written.
void FrameRule(Store& s, uint32_t master, bool espa, const char* start, const char* end, const char* days,
               const char* holidays) {
    uint32_t good = Frame(s, "Day", "0", "100", "62", "0");
    uint32_t bad = Frame(s, "Night", start, end, days, holidays);
    NamedRule(s, master, espa, {{Key::TimeZone, std::to_string(good) + " " + std::to_string(bad)}});
}

const RefuseCase kRefusals[] = {
    // A master reads badge id 0 as no badge.
    {"BadgeIdLow32Zero",
     [](Store& s, uint32_t m, bool e) { BadgeRule(s, m, e, "100000000000", "255"); },
     {"Zoe", "100000000000"}},
    // The packed year holds 2000-2063: 2064 would read as 2000, 1999 as 2063, 1970 as 2034.
    {"Expiry2064",
     [](Store& s, uint32_t m, bool e) { BadgeRule(s, m, e, "000000000011", "2979504000"); },
     {"Zoe", "2000 to 2063"}},
    {"Expiry1999",
     [](Store& s, uint32_t m, bool e) { BadgeRule(s, m, e, "000000000011", "928195200"); },
     {"Zoe", "2000 to 2063"}},
    {"Expiry1970",
     [](Store& s, uint32_t m, bool e) { BadgeRule(s, m, e, "000000000011", "0"); },
     {"Zoe", "2000 to 2063"}},
    // A frame that packs as a free slot would share the next frame's slot and hours.
    {"FrameWithoutDayAndHours",
     [](Store& s, uint32_t m, bool e) { FrameRule(s, m, e, "0", "0", "0", "0"); },
     {"Door rule", "Night", "no day"}},
    {"FrameEndPastTheDay",
     [](Store& s, uint32_t m, bool e) { FrameRule(s, m, e, "0", "86401", "1", "0"); },
     {"Door rule", "Night", "ends at second 86401"}},
    {"FrameStartWrapsTo0",
     [](Store& s, uint32_t m, bool e) { FrameRule(s, m, e, "16777216", "100", "1", "0"); },
     {"Door rule", "Night", "starts at second 16777216"}},
    {"FrameDayMaskBit7",
     [](Store& s, uint32_t m, bool e) { FrameRule(s, m, e, "0", "100", "128", "0"); },
     {"Door rule", "Night", "day mask 128"}},
    {"FrameDayMaskPast8Bits",
     [](Store& s, uint32_t m, bool e) { FrameRule(s, m, e, "0", "100", "257", "0"); },
     {"Door rule", "Night", "day mask 257"}},
    {"FrameHolidayType5",
     [](Store& s, uint32_t m, bool e) { FrameRule(s, m, e, "0", "100", "1", "16"); },
     {"Door rule", "Night", "holiday types 16"}},
    // A slave without id would be read as the master itself.
    {"SourceWithoutId",
     [](Store& s, uint32_t m, bool e) {
         uint32_t slave = s.Slave(ReaderOf(s, m, e), "Blank", "000000000000");
         NamedRule(s, m, e, {{Key::Devices, std::to_string(slave)}});
     },
     {"Door rule", "Blank", "000000000000"}},
    {"InputDeviceWithoutId",
     [](Store& s, uint32_t m, bool e) {
         uint32_t slave = s.Slave(ReaderOf(s, m, e), "Blank", "");
         NamedRule(s, m, e, {{Key::Event, "7"}, {Key::InputDevices, std::to_string(slave) + " 1"}});
     },
     {"Door rule", "Blank"}},
    // Input number 255 would read as an unused input slot, 33-254 as no input the image has.
    {"InputNumberPast32",
     [](Store& s, uint32_t m, bool e) {
         NamedRule(s, m, e, {{Key::Event, "7"}, {Key::InputDevices, std::to_string(m) + " 255"}});
     },
     {"Door rule", "255"}},
    // Event codes a master does not know: 99 would be written as it stands, 256 as a free slot.
    {"EventCode99",
     [](Store& s, uint32_t m, bool e) {
         NamedRule(s, m, e, {{Key::Event, "99"}});
     },
     {"Door rule", "99"}},
    {"EventCode256",
     [](Store& s, uint32_t m, bool e) {
         NamedRule(s, m, e, {{Key::Event, "256"}});
     },
     {"Door rule", "256"}},
    // Values past their fields: cut to fit, the master would hold the rule for another time or
    // fire it for another value.
    {"HoldTimePast16Bits",
     [](Store& s, uint32_t m, bool e) {
         NamedRule(s, m, e, {{Key::TimeRequired, "65536"}});
     },
     {"Door rule", "TimeRequired", "65536"}},
    {"EventDataPast8Bits",
     [](Store& s, uint32_t m, bool e) {
         NamedRule(s, m, e, {{Key::EventData, "256"}});
     },
     {"Door rule", "EventData", "256"}},
    {"NegativeEventData",
     [](Store& s, uint32_t m, bool e) {
         NamedRule(s, m, e, {{Key::EventData, "-1"}});
     },
     {"Door rule", "EventData", "-1"}},
    // Ids equal in what the image keeps of them: 24 bits in an ESPA image, 32 in an RF one.
    {"SourceTwins",
     [](Store& s, uint32_t m, bool e) {
         uint32_t reader = ReaderOf(s, m, e);
         s.Slave(reader, "Upper", "000100ABCDEF");
         uint32_t lower = s.Slave(s.RfMaster(), "Lower", "000000ABCDEF");
         NamedRule(s, m, e, {{Key::Devices, std::to_string(lower)}});
     },
     {"Door rule", "Upper", "Lower", "00ABCDEF"}},
    {"InputDeviceTwins",
     [](Store& s, uint32_t m, bool e) {
         uint32_t reader = ReaderOf(s, m, e);
         uint32_t upper = s.Slave(reader, "Upper", "000100ABCDEF");
         s.Slave(reader, "Lower", "000000ABCDEF");
         NamedRule(s, m, e, {{Key::Event, "7"}, {Key::InputDevices, std::to_string(upper) + " 0"}});
     },
     {"Door rule", "Upper", "Lower", "00ABCDEF"}},
};

class BuilderRefusals : public testing::TestWithParam<RefuseCase> {};

TEST_P(BuilderRefusals, NameWhatIsWrongAndWriteNothing) {
    const RefuseCase& c = GetParam();
    for (bool espa : {false, true}) {
        SCOPED_TRACE(espa ? "ESPA" : "RF");
        Store s;
        uint32_t master = espa ? s.EspaMaster() : s.RfMaster();
        c.fill(s, master, espa);
        std::string error;
        EXPECT_EQ(BuildAny(s, master, espa, error), "");
        for (const char* part : c.named)
            EXPECT_NE(error.find(part), std::string::npos) << part << ": " << error;
        EXPECT_TRUE(s.FolderEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(StoredValues, BuilderRefusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefuseCase>& info) { return info.param.name; });

// An image file that cannot be written (a folder stands at its path) fails the build with its
// path.
TEST(ImageBuilders, AnImageThatCannotBeSavedIsTold) {
    for (bool espa : {false, true}) {
        SCOPED_TRACE(espa ? "ESPA" : "RF");
        Store s;
        const std::string path = s.folder + (espa ? "/ESPALocalProc.bin" : "/LocalProc.bin");
        ASSERT_TRUE(std::filesystem::create_directory(path));
        std::string error;
        EXPECT_EQ(BuildAny(s, espa ? s.EspaMaster() : s.RfMaster(), espa, error), "");
        EXPECT_EQ(error, "Fail to save image " + path + ".");
    }
}

// The RF builder names devices in actions and groups too: a target or a group member without id
// would be the master's own output or membership.
TEST(RfImageBuilder, ActionsAndGroupsNeverNameADeviceWithoutId) {
    for (bool byGroup : {false, true}) {
        Store s;
        uint32_t master = s.RfMaster();
        uint32_t blank = s.Slave(master, "Blank", "000000000000");
        uint32_t target = blank;
        if (byGroup) {
            target = s.Add(RecordType::Group, {{Key::MembersPID, RecordType::RfReader}});
            s.cache.AddToGroup(target, blank);
        }
        s.Add(RecordType::Output, {{Key::Master, std::to_string(master)},
                                   {Key::Name, "Buzz"},
                                   {Key::Port, "3"},
                                   {Key::Devices, std::to_string(target)}});
        std::string error;
        EXPECT_EQ(BuildAny(s, master, false, error), "") << byGroup;
        EXPECT_NE(error.find("Buzz"), std::string::npos) << error;
        EXPECT_NE(error.find("Blank"), std::string::npos) << error;
    }
}

// What no rule names is left out instead: a time frame the image cannot hold, a slave without
// id; a badge without any id is not on a master. A badge with no "Expiry" field never expires,
// and the years 2000 and 2063 are written.
// Every image written passes the import check.
TEST(ImageBuilders, LeaveOutWhatNoRuleNamesAndWriteWhatTheImportTakes) {
    for (bool espa : {false, true}) {
        SCOPED_TRACE(espa ? "ESPA" : "RF");
        Store s;
        uint32_t master = espa ? s.EspaMaster() : s.RfMaster();
        uint32_t reader = ReaderOf(s, master, espa);
        Frame(s, "Never", "0", "0", "0", "0");
        Frame(s, "Late", "0", "90000", "1", "0");
        uint32_t day = Frame(s, "Day", "3600", "7200", "62", "1");
        s.Slave(reader, "Blank", "000000000000");
        s.Slave(reader, "Door", "000000000D01");
        uint32_t noField = NamedBadge(s, "Old", "000000000001", nullptr);
        uint32_t first = NamedBadge(s, "First", "000000000002", "959817600");  // June 2000
        uint32_t last = NamedBadge(s, "Last", "000000000003", "2947881600");   // June 2063
        uint32_t unenrolled = NamedBadge(s, "Unenrolled", "", "255");          // no id: not on a master
        const std::string objects = std::to_string(noField) + " " + std::to_string(first) + " " +
                                    std::to_string(last) + " " + std::to_string(unenrolled);
        NamedRule(s, master, espa, {{Key::TimeZone, std::to_string(day)}, {Key::Objects, objects}});

        std::string error;
        if (espa) {
            CEspaLocalProcDB db(s.cache);
            ASSERT_FALSE(Build(s, master, error, db).empty()) << error;
            const EspaLPImage& img = db.GetImage();
            EXPECT_EQ(CheckEspaImage(img), "");
            // Slot 0 is the built-in zone; "Day" comes next, the others nowhere.
            EXPECT_EQ(img.triggers[0].timeZoneMask, 0x2u);
            EXPECT_TRUE(TimeZoneIsFree(img.header.timeZones[2]));
            EXPECT_EQ(img.badgeCount, 3u);
            EXPECT_EQ(UnpackTime(img.expiries[0].expiry).year, 2000);
            EXPECT_EQ(UnpackTime(img.expiries[1].expiry).year, 2063);
            EXPECT_EQ(img.expiries[2].expiry, 0u);
            ASSERT_EQ(img.deviceCount, 2u);
            for (uint32_t n = 0; n < img.deviceCount; ++n) EXPECT_NE(img.devices[n].deviceId, 0u) << n;
        } else {
            CLocalProcDB db(s.cache);
            ASSERT_FALSE(Build(s, master, error, db).empty()) << error;
            const LPImage& img = db.GetImage();
            EXPECT_EQ(CheckRFImage(img), "");
            EXPECT_EQ(img.triggers[0].timeZoneMask, 0x1u);
            EXPECT_EQ(TimeZoneEnd(img.header.timeZones[0]), 7200u);
            EXPECT_TRUE(TimeZoneIsFree(img.header.timeZones[1]));
            ASSERT_EQ(img.badgeCount, 3u);
            EXPECT_EQ(img.badges[0].expirySlot, kExpiryNone);
            EXPECT_EQ(UnpackTime(img.expiries[img.badges[1].expirySlot].expiry).year, 2000);
            EXPECT_EQ(UnpackTime(img.expiries[img.badges[2].expirySlot].expiry).year, 2063);
            // The slave with id and the master; the master's group member entry only.
            ASSERT_EQ(img.deviceCount, 2u);
            EXPECT_EQ(img.devices[0].deviceId, 0xD01u);
            EXPECT_EQ(img.groupMembers[0].deviceId, 0xD01u);
        }
    }
}

}  // namespace
