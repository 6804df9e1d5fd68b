// Round trip: a store built into an image, imported into an empty store and built again gives
// the same image bytes, but for what the image does not hold (listed in each test) and for the
// slots of the time frames: those are compared by what the rules and actions name.
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <type_traits>

#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

uint32_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second, tm.tm_isdst = -1;
    return static_cast<uint32_t>(std::mktime(&tm));
}

uint32_t Make(CCache& store, const char* type,
              std::initializer_list<std::pair<const char*, std::string>> fields) {
    const uint32_t id = store.CreateRecord(type);
    for (const auto& [key, value] : fields) store.SetString(id, key, value);
    return id;
}

std::string List(std::initializer_list<uint32_t> ids) {
    std::string text;
    for (uint32_t id : ids) {
        if (!text.empty()) text += ' ';
        text += std::to_string(id);
    }
    return text;
}

// Blanks the name field of the device entries the predicate picks; returns their names.
template <class Image>
std::vector<std::string> TakeDeviceNames(std::vector<uint8_t>& bytes, bool (*pick)(const DeviceRecord&)) {
    auto& image = *reinterpret_cast<Image*>(bytes.data());
    std::vector<std::string> names;
    for (uint32_t n = 0; n < image.deviceCount && n < std::size(image.devices); ++n) {
        DeviceRecord& d = image.devices[n];
        if (!pick(d)) continue;
        names.push_back(ReadFixed(d.name, kDeviceNameWidth));
        std::memset(d.name, 0, sizeof d.name);
    }
    return names;
}

// Calls f on every time-zone mask of the image and stores what it returns.
template <class F>
void RewriteMasks(LPImage& image, F f) {
    for (TriggerRecord& t : image.triggers) t.timeZoneMask = f(t.timeZoneMask);
    for (ActionRecord& a : image.actions) a.timeZoneMask = f(a.timeZoneMask);
}
template <class F>
void RewriteMasks(EspaLPImage& image, F f) {
    for (TriggerRecord& t : image.triggers) t.timeZoneMask = f(t.timeZoneMask);
    for (PagerRecord& p : image.pagers) p.timeZoneMask = f(p.timeZoneMask);
}

// Puts the time frames the masks name into slots by the order of their values (equal frames
// share a slot), drops the others and renumbers the masks: two images whose rules and actions
// name the same frames by start, end, days and holidays then agree. Slots below `first` stay.
template <class Image>
void CanonicalTimeFrames(std::vector<uint8_t>& bytes, int first) {
    auto& image = *reinterpret_cast<Image*>(bytes.data());
    TimeZoneRecord* zones = image.header.timeZones;
    const auto value = [&](int k) { return uint64_t{zones[k].startAndDays} << 32 | zones[k].endAndHolidays; };
    uint32_t named = 0;
    RewriteMasks(image, [&](uint16_t mask) {
        if (mask != kTimeZoneAlways) named |= mask;
        return mask;
    });
    std::map<uint64_t, int> slots;  // value -> new slot
    for (int k = first; k < kTimeZoneSlots; ++k)
        if ((named >> k & 1u) && value(k) != 0) slots.emplace(value(k), 0);
    int next = first;
    for (auto& entry : slots) entry.second = next++;
    int remap[kTimeZoneSlots];
    for (int k = 0; k < kTimeZoneSlots; ++k)
        remap[k] = k < first ? k : slots.count(value(k)) ? slots.at(value(k)) : -1;
    RewriteMasks(image, [&](uint16_t mask) {
        if (mask == kTimeZoneAlways) return mask;
        uint32_t out = 0;
        for (int k = 0; k < kTimeZoneSlots; ++k)
            if ((mask >> k & 1u) && remap[k] >= 0) out |= 1u << remap[k];
        return static_cast<uint16_t>(out);
    });
    for (int k = first; k < kTimeZoneSlots; ++k) zones[k] = TimeZoneRecord{};
    for (const auto& [v, slot] : slots) zones[slot] = TimeZoneRecord{uint32_t(v >> 32), uint32_t(v)};
}

// The RF site: a master with five bus devices (two of them with ids whose bit 31 or 30 is set,
// which a group or "by location" word also sets), a standalone LF device, a device group, three
// time frames (one that nothing names), a holiday, twelve badges, four actions and six rules.
struct RfSite {
    uint32_t master;
};

RfSite MakeRfSite(CCache& store, bool withConfiguration) {
    RfSite site{MakeRecord(store, RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF")};
    if (!withConfiguration) return site;
    const std::string master = std::to_string(site.master);
    const uint32_t door = Make(store, RecordType::RfSlave,
                               {{Key::Neuron, "501"}, {Key::Name, "Door"}, {Key::MasterId, master}});
    const uint32_t lift =
        Make(store, RecordType::IoUnit, {{Key::Neuron, "502"}, {Key::Name, "Lift"}, {Key::MasterId, master}});
    const uint32_t lfBus = Make(store, RecordType::LfMaster,
                                {{Key::Neuron, "503"},
                                 {Key::Name, "LF bus"},
                                 {Key::LFId, "a3"},
                                 {Key::Wiegand, "1"},
                                 {Key::MasterId, master}});
    const uint32_t gate = Make(store, RecordType::RfSlave,
                               {{Key::Neuron, "0000AB34CD56"}, {Key::Name, "Gate"}, {Key::MasterId, master}});
    const uint32_t hall = Make(store, RecordType::IoUnit,
                               {{Key::Neuron, "00004E5A1B2C"}, {Key::Name, "Hall"}, {Key::MasterId, master}});
    const uint32_t lf = Make(store, RecordType::Lf, {{Key::Neuron, "4f"}, {Key::Name, "Ravik LF [4f]"}});
    const uint32_t group =
        Make(store, RecordType::Group, {{Key::MembersPID, RecordType::RfReader}, {Key::Name, "Doors"}});
    store.AddToGroup(group, door);
    store.AddToGroup(group, site.master);
    Make(store, RecordType::TimeZone,
         {{Key::Name, "Night"}, {Key::TimeStart, "79200"}, {Key::TimeEnd, "86399"}, {Key::Days, "127"}});
    const uint32_t always =
        Make(store, RecordType::TimeZone,
             {{Key::Name, "Default"}, {Key::TimeStart, "0"}, {Key::TimeEnd, "86399"}, {Key::Days, "127"}});
    const uint32_t office = Make(store, RecordType::TimeZone,
                                 {{Key::Name, "Office"},
                                  {Key::TimeStart, "28800"},
                                  {Key::TimeEnd, "61200"},
                                  {Key::Days, "62"},
                                  {Key::Holidays, "1"}});
    Make(store, RecordType::Holiday,
         {{Key::Name, "Carnival"}, {Key::Date, "1 30 2 2"}, {Key::Calendar, "2"}});
    std::vector<uint32_t> badges;
    for (int i = 0; i < 12; ++i) {
        const std::string expiry = i % 3 == 0 ? "255" : std::to_string(LocalTime(2030, 1 + i, 15, 12, i, 30));
        badges.push_back(Make(store, RecordType::Badge,
                              {{Key::Neuron, UInt64ToHex12(0x9000 + 7 * (12 - i))},
                               {Key::Name, "Badge number " + std::to_string(i)},
                               {Key::Expiry, expiry}}));
    }
    const uint32_t eleven =
        Make(store, RecordType::Group, {{Key::MembersPID, RecordType::Badge}, {Key::Name, "Staff"}});
    for (int i = 0; i < 11; ++i) store.AddToGroup(eleven, badges[i]);

    const auto action = [&](const char* port, const char* duration, std::string devices, std::string zones) {
        return Make(store, RecordType::Output,
                    {{Key::Master, master},
                     {Key::Port, port},
                     {Key::Action, "255"},
                     {Key::Duration, duration},
                     {Key::Devices, devices},
                     {Key::TimeZone, zones}});
    };
    const uint32_t onGroup = action("5", "2.5", List({group}), List({office}));
    const uint32_t buzzer = action("250", "1.25", "255", "");
    const uint32_t ruleAction = action("200", "0", "", List({always}));
    const uint32_t onHall = action("3", "4", List({hall}), "");
    const auto rule = [&](int event, int eventData, std::string devices, std::string zones,
                          std::string outputs, std::string objects) {
        return Make(store, RecordType::Trigger,
                    {{Key::Master, master},
                     {Key::Event, std::to_string(event)},
                     {Key::EventData, std::to_string(eventData)},
                     {Key::Devices, devices},
                     {Key::TimeZone, zones},
                     {Key::Outputs, outputs},
                     {Key::Objects, objects},
                     {Key::DisplayMsg, "Message " + std::to_string(event)},
                     {Key::TimeRequired, std::to_string(event * 2)}});
    };
    rule(EVENT_BUTTON1, 1, List({door}), List({always, office}), List({onGroup, ruleAction}), List({eleven}));
    const uint32_t lfRule = rule(EVENT_LF, 2, List({lfBus}), "", List({ruleAction}), "");
    const uint32_t inputRule = rule(EVENT_INPUT, 1, "", List({office}), List({buzzer}), "");
    store.SetIdList(inputRule, Key::InputDevices, CDWordArray{lift, 2, site.master, 0, 0, 32});
    rule(EVENT_LF, 0, List({lf}), "", "", "");
    rule(EVENT_BADGE_MESSAGE, 0, "4294967295", "", "", List({badges[10], badges[11]}));
    rule(EVENT_BUTTON2, 0, List({gate}), "", List({onHall, buzzer}), "");
    store.SetIdList(ruleAction, Key::Devices, CDWordArray{lfRule, inputRule});
    return site;
}

bool CreatedDevice(const DeviceRecord& d) {
    return !(d.flags & 1u) && d.deviceId != 0;
}

TEST_F(ImportTest, RfReaderImageRoundTrip) {
    ClearStore();
    const RfSite site = MakeRfSite(store, true);
    const std::vector<uint8_t> first = BuildBytes<CLocalProcDB>(site.master);
    const auto& built = *reinterpret_cast<const LPImage*>(first.data());
    ASSERT_EQ(built.triggerCount, 6u);
    ASSERT_EQ(built.badgeCount, 12u);
    ASSERT_EQ(built.deviceCount, 10u);  // five slaves, the master, the LF device, three inputs
    ASSERT_EQ(built.triggers[5].source, 0xAB34CD56u);

    ClearStore();
    const RfSite empty = MakeRfSite(store, false);
    devices.Give(devices.rf, empty.master, *reinterpret_cast<const LPImage*>(first.data()));
    CLocalProcDB importer(store, devices, &prompts, ImportPause());
    ASSERT_TRUE(importer.ImportImage(empty.master, 1, 1, 1, &progress));
    EXPECT_EQ(std::memcmp(&importer.GetImage(), first.data(), kImageSize), 0);  // read into its block
    std::vector<uint8_t> second = BuildBytes<CLocalProcDB>(empty.master);

    // Documented loss: the names of the bus devices the import creates are made of the name
    // the image holds and their id; the image holds no names of rules, actions, groups, time
    // frames or holidays (those get default names), no device that no rule or action names,
    // no action that no rule fires, and no input names other than the device table's. A time
    // frame that no rule or action names is not imported, so the others may move up.
    EXPECT_EQ(OfType(RecordType::TimeZone).size(), 2u);
    std::vector<uint8_t> expected = first;
    CanonicalTimeFrames<LPImage>(expected, 0);
    CanonicalTimeFrames<LPImage>(second, 0);
    const auto before = TakeDeviceNames<LPImage>(expected, CreatedDevice);
    const auto after = TakeDeviceNames<LPImage>(second, CreatedDevice);
    EXPECT_EQ(before, (std::vector<std::string>{"Door", "Lift", "LF bus", "Gate", "Hall"}));
    EXPECT_EQ(after, (std::vector<std::string>{"Door [501]", "Lift [502]", "Ravik LF Master [5",
                                               "Gate [AB34CD56]", "Hall [4E5A1B2C]"}));
    EXPECT_TRUE(expected == second);
    for (size_t i = 0; i < kImageSize; ++i)
        if (expected[i] != second[i]) {
            ADD_FAILURE() << "first difference at offset " << i;
            break;
        }
    EXPECT_TRUE(prompts.texts.empty());
}

// The ESPA site: an RF master with two slaves (one id wider than 24 bits), an LF master, the
// ESPA interface, a device group, two time frames (one that no rule names), pagers, badges and
// five rules. The ESPA import creates no devices or badges, so the empty store holds those
// (with other badge names).
struct EspaSite {
    uint32_t espa;
};

EspaSite MakeEspaSite(CCache& store, bool withConfiguration) {
    const uint32_t rf = MakeRecord(store, RecordType::RfReader, 0x000000000A11, "RF master");
    const std::string rfText = std::to_string(rf);
    const uint32_t wide = Make(store, RecordType::RfSlave,
                               {{Key::Neuron, "0012AB34CD56"}, {Key::Name, "Wide"}, {Key::MasterId, rfText}});
    const uint32_t lift =
        Make(store, RecordType::IoUnit, {{Key::Neuron, "602"}, {Key::Name, "Lift"}, {Key::MasterId, rfText}});
    const uint32_t lfBus =
        Make(store, RecordType::LfMaster, {{Key::Neuron, "603"}, {Key::Name, "LF bus"}, {Key::LFId, "a3"}});
    EspaSite site{MakeRecord(store, RecordType::Espa, 0x0000E5A00001, "Master ESPA")};
    const uint32_t b1 =
        Make(store, RecordType::Badge, {{Key::Neuron, "B1"}, {Key::Name, withConfiguration ? "Anna" : "x1"}});
    const uint32_t b2 =
        Make(store, RecordType::Badge, {{Key::Neuron, "B2"}, {Key::Name, withConfiguration ? "Ben" : "x2"}});
    if (!withConfiguration) return site;

    const std::string espa = std::to_string(site.espa);
    const uint32_t group = Make(store, RecordType::Group, {{Key::MembersPID, RecordType::Espa}});
    store.AddToGroup(group, wide);
    store.AddToGroup(group, lift);
    Make(store, RecordType::TimeZone,
         {{Key::Name, "Night"}, {Key::TimeStart, "79200"}, {Key::TimeEnd, "86399"}});
    const uint32_t office =
        Make(store, RecordType::TimeZone,
             {{Key::Name, "Office"}, {Key::TimeStart, "28800"}, {Key::TimeEnd, "61200"}, {Key::Days, "62"}});
    const uint32_t p1 = Make(store, RecordType::Pager, {{Key::Neuron, "1234"}, {Key::Name, "Nurse"}});
    const uint32_t p2 = Make(store, RecordType::Pager, {{Key::Neuron, "77"}, {Key::Name, "Porter"}});
    const auto rule = [&](int event, int eventData, std::string devices, std::string zones,
                          std::string pagers, std::string objects) {
        return Make(store, RecordType::EspaTrigger,
                    {{Key::Master, espa},
                     {Key::Event, std::to_string(event)},
                     {Key::EventData, std::to_string(eventData)},
                     {Key::Devices, devices},
                     {Key::TimeZone, zones},
                     {Key::EspaPagers, pagers},
                     {Key::Objects, objects},
                     {Key::TimeRequired, "4"}});
    };
    rule(EVENT_BUTTON1, 1, List({wide}), List({kDefaultTimeZoneId}), List({p1}), List({b1, b2}));
    rule(EVENT_BUTTON2, 0, List({group}), List({office}), List({p1, p2}), "");
    const uint32_t input = rule(EVENT_INPUT, 4, "", "", List({p2}), "");
    store.SetIdList(input, Key::InputDevices, CDWordArray{site.espa, 1, lift, 0});
    rule(EVENT_LF, 1, List({lfBus}), "", "", List({b2}));
    rule(EVENT_TROUBLE, 254, "4294967295", List({office}), "", "");
    return site;
}

TEST_F(ImportTest, EspaImageRoundTrip) {
    ClearStore();
    const EspaSite site = MakeEspaSite(store, true);
    const std::vector<uint8_t> first = BuildBytes<CEspaLocalProcDB>(site.espa);
    const auto& built = *reinterpret_cast<const EspaLPImage*>(first.data());
    ASSERT_EQ(built.triggerCount, 5u);
    ASSERT_EQ(built.badgeCount, 2u);
    ASSERT_EQ(built.pagers[1].pagerNumber, 77u);
    ASSERT_EQ(built.groupMembers[0].deviceId, 0xAB34CD56u);  // wider than a device key

    ClearStore();
    const EspaSite empty = MakeEspaSite(store, false);
    devices.Give(devices.espa, empty.espa, *reinterpret_cast<const EspaLPImage*>(first.data()));
    CEspaLocalProcDB importer(store, devices, &prompts, ImportPause());
    ASSERT_TRUE(importer.ImportImage(empty.espa, 1, 1, 1, &progress));
    std::vector<uint8_t> second = BuildBytes<CEspaLocalProcDB>(empty.espa);

    // Documented loss: pager names (the image holds numbers only), the names of rules, groups
    // and time frames, a time frame that no rule names, and a time-zone mask that holds the
    // built-in zone (slot 0) with others, which comes back as the built-in zone alone.
    EXPECT_EQ(OfType(RecordType::TimeZone).size(), 1u);
    std::vector<uint8_t> expected = first;
    CanonicalTimeFrames<EspaLPImage>(expected, 1);
    CanonicalTimeFrames<EspaLPImage>(second, 1);
    EXPECT_TRUE(expected == second);
    for (size_t i = 0; i < kImageSize; ++i)
        if (expected[i] != second[i]) {
            ADD_FAILURE() << "first difference at offset " << i;
            break;
        }
    const CDWordArray rules = RulesOf(empty.espa);
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(Field(store.FindByNeuron(0xB1), Key::Name), "Anna");
    EXPECT_EQ(Field(store.FindByNeuron(0x1234), Key::Name), "Ravik ESPA Pager[1234]");
    EXPECT_TRUE(prompts.texts.empty());
}

// The image objects build from and import into the store they are given: a site's image goes
// into a second store that holds only the master (the site's devices for an ESPA image), and
// the test's own store stays as it was.
template <class Builder, class Image>
void ImportIntoAStoreOfItsOwn(uint32_t master, const char* type, CFakeDevices& devices, CPromptLog& prompts) {
    CCache site;
    ASSERT_TRUE(site.Load(std::string(CORVEL_SOURCE_DIR) + "/tests/fixtures/image/store.lpdb"));
    const std::vector<uint8_t> first = importtest::BuildBytes<Builder>(master, site);
    const auto& image = *reinterpret_cast<const Image*>(first.data());
    ASSERT_GT(image.triggerCount, 0u);

    CCache copy;
    uint32_t copyMaster = master;
    if (std::is_same_v<Image, LPImage>) {
        copy.CreateRecord(RecordType::System);
        copyMaster = copy.CreateRecord(type);
        copy.SetString(copyMaster, Key::Neuron, Neuron(site, master));
    } else {
        // An ESPA import creates no devices: the second store holds the site without the
        // interface's rules.
        ASSERT_TRUE(copy.Load(std::string(CORVEL_SOURCE_DIR) + "/tests/fixtures/image/store.lpdb"));
        for (uint32_t rule : Triggers(copy, master)) copy.DeleteObject(rule);
    }
    devices.Give(std::is_same_v<Image, LPImage> ? devices.rf : devices.espa, copyMaster, image);
    Builder importer(copy, devices, &prompts, ImportPause());
    ASSERT_TRUE(importer.ImportImage(copyMaster, 1, 1, 1, nullptr));
    EXPECT_EQ(Triggers(copy, copyMaster).size(), image.triggerCount) << type;
    const std::vector<uint8_t> second = importtest::BuildBytes<Builder>(copyMaster, copy);
    EXPECT_EQ(reinterpret_cast<const Image*>(second.data())->triggerCount, image.triggerCount) << type;
}

TEST_F(ImportTest, ImageObjectsWorkOnTheStoreTheyAreGiven) {
    const std::string global = StoreText();
    ImportIntoAStoreOfItsOwn<CLocalProcDB, LPImage>(1001, RecordType::RfReader, devices, prompts);
    ImportIntoAStoreOfItsOwn<CEspaLocalProcDB, EspaLPImage>(1070, RecordType::Espa, devices, prompts);
    EXPECT_EQ(StoreText(), global);
    EXPECT_TRUE(prompts.texts.empty());
}

// An image read back into the store that built it adds no holidays, also for a range across the
// year end, which the image marks in January and in December. An image object made for building
// only has no image to import and leaves the store as it is.
TEST_F(ImportTest, ImageReadBackIntoItsOwnStoreAddsNoHolidays) {
    Make(store, RecordType::Holiday,
         {{Key::Name, "Carnival"}, {Key::Date, "1 30 2 2"}, {Key::Calendar, "2"}});
    Make(store, RecordType::Holiday,
         {{Key::Name, "Year end"}, {Key::Date, "12 24 1 2"}, {Key::Calendar, "5"}});
    const std::string before = StoreText();
    CLocalProcDB builder(store);
    builder.SetHolidayYear(2027);
    builder.WriteHolidays();
    ASSERT_NE(builder.GetImage().header.holidays[0][0], 0);  // 1 January is marked
    EXPECT_EQ(builder.ReadHolidays(), 0);
    EXPECT_FALSE(builder.ImportImage(rfMaster, 1, 1, 1, &progress));
    EXPECT_EQ(StoreText(), before);
    EXPECT_TRUE(progress.texts.empty());

    CEspaLocalProcDB espa(store);
    espa.SetHolidayYear(2027);
    espa.WriteHolidays();
    EXPECT_EQ(espa.ReadHolidays(), 0);
    EXPECT_EQ(StoreText(), before);
}

}  // namespace
