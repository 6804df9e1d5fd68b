// Random stores (every record kind, ids at their edges, fixed seeds): each one either builds,
// imports back into a store that holds only its master and builds again to the same meaning,
// or is refused with a reason and no file. The meaning is read from the image bytes by a decoder
// of this test's own: what each rule fires on, when, what it does and for which badges.
#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "image/events.h"
#include "image/importrefs.h"
#include "image/localprocdb.h"
#include "import_fixture.h"

namespace storeproperty {

using namespace importtest;

// Draws a store from one seeded generator, so adding, dropping or moving a pick changes what
// follows it for the same seed. Records are linked by drawing from the id lists of those made
// earlier.
class Generator {
public:
    // Odd seeds make wild stores (records that are gone or another master's, ids at their
    // edges, values past their fields), even ones stores whose records all resolve.
    Generator(CCache& store, uint32_t seed) : store(store), m_random(seed), m_wild(seed % 2 == 1) {}

    // A store around the master: slaves, LF devices, groups, badges, frames, actions and rules,
    // some naming records that are gone or are another master's.
    void Fill(uint32_t master) {
        m_master = master;
        const uint32_t other = MakeRecord(store, RecordType::RfReader, 0xB0B0, "Other");
        // The order matters: groups draw from devices, actions from devices, groups and frames,
        // and rules from these and from actions and badges. Pick(8) gives 0 to 7, so a store may
        // have no devices.
        for (int n = Pick(8); n-- > 0;) Device(m_wild && Pick(4) == 0 ? other : master);
        for (int n = Pick(3); n-- > 0;) Group();
        for (int n = Pick(12); n-- > 0;) Badge();
        for (int n = Pick(5); n-- > 0;) Frame();
        for (int n = Pick(5); n-- > 0;) Action();
        for (int n = Pick(7); n-- > 0;) Rule();
    }

private:
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    template <class T>
    T OneOf(std::initializer_list<T> values) {
        return *(values.begin() + Pick(static_cast<int>(values.size())));
    }
    // An empty list gives 0, which callers take as no record; the test also keeps Pick from
    // dividing by zero.
    uint32_t Any(const std::vector<uint32_t>& ids) { return ids.empty() ? 0 : ids[Pick(ids.size())]; }
    std::string List(const std::vector<uint32_t>& ids, int most) {
        std::string text;
        for (int n = Pick(most + 1); n-- > 0;)
            if (const uint32_t id = Any(ids)) text += std::to_string(id) + " ";
        return text;
    }
    // A record named elsewhere, now and then one that is gone (1998) or the master itself.
    uint32_t Named(const std::vector<uint32_t>& ids) {
        // Roll 0 gives 1998 in wild stores only and otherwise falls through to Any, which may
        // return 0.
        const int roll = Pick(12);
        return roll == 0 && m_wild ? 1998 : roll == 1 ? m_master : Any(ids);
    }

    void Device(uint32_t owner) {
        const char* type =
            OneOf({RecordType::RfSlave, RecordType::IoUnit, RecordType::LfMaster, RecordType::LfSlave});
        // Tame ids count up from 0xD02 and so differ. Wild ones may repeat, and 0x100000D01 needs
        // more than 32 bits while its low 32 bits equal 0xD01.
        const uint64_t id = !m_wild ? 0xD02 + m_devices.size()
                                    : OneOf<uint64_t>({1, 0xFFFFFFFE, 0x80000001, 0x40000002, 0x100000D01,
                                                       0xD01, 0xD02 + static_cast<uint64_t>(Pick(50))});
        const uint32_t device =
            MakeRecord(store, type, id, std::string("Dev ") + std::to_string(m_devices.size()));
        if (device == 0) return;
        store.SetULong(device, Key::MasterId, owner);
        if (type == RecordType::LfMaster || type == RecordType::LfSlave)
            store.SetString(device, Key::LFId,
                            m_wild ? OneOf({"1a", "13", "2b", "ff", "4f"}) : OneOf({"1a", "2b"}));
        // The other master's devices go in too, so groups, actions and rules can name them. Of the
        // LF masters, m_lf takes just those of this master.
        m_devices.push_back(device);
        if (type == RecordType::LfMaster && owner == m_master) m_lf.push_back(device);
        if (Pick(4) == 0)
            m_lf.push_back(
                MakeRecord(store, RecordType::Lf, m_wild ? 0x40 + Pick(8) : 0x40 + m_lf.size(), "LF"));
    }
    void Group() {
        const uint32_t group = store.CreateRecord(RecordType::Group);
        store.SetString(group, Key::MembersPID, RecordType::RfReader);
        for (int n = Pick(4); n-- > 0;)
            if (const uint32_t member = Any(m_devices)) store.AddToGroup(group, member);
        if (Pick(2)) store.AddToGroup(group, m_master);
        m_groups.push_back(group);
    }
    void Badge() {
        // The list grows only when a badge was made, so tame ids stay distinct. 0xFFFFFFFF is the
        // last id that fits 32 bits and 0x100000000 the first that does not.
        const uint64_t id = !m_wild ? 0xB2 + m_badges.size()
                                    : OneOf<uint64_t>({1, 0xFFFFFFFF, 0x100000000, 0x1000000B1, 0xB1,
                                                       0xB2 + static_cast<uint64_t>(Pick(99))});
        const uint32_t badge =
            MakeRecord(store, RecordType::Badge, id, "Badge " + std::to_string(m_badges.size()));
        if (badge == 0) return;
        store.SetString(badge, Key::Expiry,
                        m_wild ? OneOf({"255", "1900000000", "946684800", "0", "4102444800"})
                               : OneOf({"255", "1900000000", "946684800"}));
        m_badges.push_back(badge);
    }
    void Frame() {
        const uint32_t frame = store.CreateRecord(RecordType::TimeZone);
        store.SetString(frame, Key::Name, "Frame " + std::to_string(m_frames.size()));
        store.SetString(frame, Key::TimeStart, OneOf({"0", "3600", "86399"}));
        // Tame frames end at 86399, the last second of a day, so none ends before it starts. A
        // wild one can start at 86399 and end at 7200, or end past the day.
        store.SetString(frame, Key::TimeEnd, m_wild ? OneOf({"86399", "7200", "86400", "90000"}) : "86399");
        // 127 fills seven day bits and 128 needs an eighth; below, 15 fills four holiday bits and
        // 16 needs a fifth.
        store.SetString(frame, Key::Days, m_wild ? OneOf({"127", "62", "0", "128"}) : OneOf({"127", "62"}));
        store.SetString(frame, Key::Holidays,
                        m_wild ? OneOf({"0", "1", "15", "16"}) : OneOf({"0", "1", "15"}));
        m_frames.push_back(frame);
    }
    void Action() {
        const uint32_t action = store.CreateRecord(RecordType::Output);
        store.SetULong(action, Key::Master, m_master);
        const char* port = OneOf({"1", "3", "200", "250", "252"});
        store.SetString(action, Key::Port, port);
        store.SetString(action, Key::Action, OneOf({"0", "1", "255"}));
        store.SetString(action, Key::Duration, OneOf({"0", "2.5", "65"}));
        std::vector<uint32_t> targets = m_devices;
        targets.insert(targets.end(), m_groups.begin(), m_groups.end());
        const uint32_t target = Pick(6) == 0 ? 255 : Named(targets);
        // Port 200 gets no Devices key, although a target was drawn. The key also stays unset when
        // the draw found nothing.
        if (std::string(port) != "200" && target != 0) store.SetULong(action, Key::Devices, target);
        store.SetString(action, Key::TimeZone, List(m_frames, 2));
        m_actions.push_back(action);
    }
    void Rule() {
        const uint32_t rule = store.CreateRecord(RecordType::Trigger);
        const int event = OneOf({EVENT_BUTTON1, EVENT_LF, EVENT_INPUT, EVENT_PROXIMITY, EVENT_TROUBLE});
        store.SetULong(rule, Key::Master, m_master);
        store.SetInt(rule, Key::Event, event);
        store.SetInt(rule, Key::EventData, OneOf({0, 1, 254, 255}));
        std::vector<uint32_t> sources = event == EVENT_LF ? m_lf : m_devices;
        if (event == EVENT_LF && m_wild) sources.insert(sources.end(), m_devices.begin(), m_devices.end());
        if (event != EVENT_LF) sources.insert(sources.end(), m_groups.begin(), m_groups.end());
        uint32_t source = Pick(6) == 0 ? kSourceAnyDevice : Named(sources);
        // Overrides the draw above, so a tame LF rule names neither kSourceAnyDevice nor the
        // master. With m_lf empty the source is 0 and the key stays unset.
        if (event == EVENT_LF && !m_wild) source = Any(sources);
        if (source != 0) store.SetULong(rule, Key::Devices, source);
        if (event == EVENT_INPUT)
            store.SetString(rule, Key::InputDevices,
                            std::to_string(Named(m_devices)) + " " + OneOf({"0", "1", "32"}));
        store.SetString(rule, Key::TimeZone, List(m_frames, 2));
        store.SetString(rule, Key::Outputs, List(m_actions, 2));
        store.SetString(rule, Key::Objects, List(m_badges, 4));
        store.SetString(rule, Key::TimeRequired, OneOf({"0", "5", "65535"}));
    }

    CCache& store;
    std::mt19937 m_random;
    bool m_wild;
    uint32_t m_master = 0;
    std::vector<uint32_t> m_devices, m_lf, m_groups, m_badges, m_frames, m_actions;
};

// What an RF image means, as text: each rule's event, source, times, actions and badges, by
// what they are rather than by slot or name.
class Meaning {
public:
    explicit Meaning(const LPImage& image) : m_image(image) {}

    std::string Rules() const {
        std::vector<std::string> rules;
        // The count is cut to the table's size, which keeps the loop inside the array.
        for (uint32_t i = 0; i < std::min<uint32_t>(m_image.triggerCount, kTriggerSlots); ++i) {
            const TriggerRecord& t = m_image.triggers[i];
            if (t.event == 0) continue;
            std::ostringstream out;
            out << Rule(i) << " zones " << Zones(t.timeZoneMask) << " hold " << m_image.triggerHoldTimes[i]
                << " badges";
            // Bit i of a badge's mask ties it to trigger slot i: a mask of 0x5 lists the badge
            // under slots 0 and 2. Badges, actions and inputs keep image order, so a change in
            // their order counts as a difference.
            for (uint32_t b = 0; b < m_image.badgeCount; ++b)
                if (m_image.badges[b].triggerMask >> i & 1u) out << " " << Badge(b);
            out << " actions";
            for (int a = 0; a < kActionSlots; ++a)
                if (t.actionsMask >> a & 1u) out << " [" << Action(a) << "]";
            for (const InputRecord& input : m_image.inputs)
                if ((input.triggerMask >> i & 1u) && input.inputNumber != kInputUnused)
                    out << " input " << input.deviceId << "/" << int(input.inputNumber);
            rules.push_back(out.str());
        }
        // Sorting removes the effect of slot order. Equal lines are kept, so two equal rules still
        // differ from one.
        std::sort(rules.begin(), rules.end());
        std::string all;
        for (const std::string& rule : rules) all += rule + "\n";
        return all;
    }

private:
    std::string Badge(uint32_t b) const {
        const uint32_t slot = m_image.badges[b].expirySlot;
        // A slot number past the table is not looked up and shows as expiry 0.
        const uint32_t expiry = slot < kExpirySlots ? m_image.expiries[slot].expiry : 0;
        return std::to_string(m_image.badges[b].badgeId) + "@" + std::to_string(expiry);
    }
    // Leaves out the rule's actions, so Action can call it for the rules it targets without
    // endless recursion. An LF source is printed as stored, since Device would test it for group
    // flags.
    std::string Rule(uint32_t i) const {
        const TriggerRecord& t = m_image.triggers[i];
        return "event " + std::to_string(t.event) + "/" + std::to_string(t.eventData) + " from " +
               (t.event == EVENT_LF ? std::to_string(t.source) : Device(t.source));
    }
    std::string Device(uint32_t word) const {
        if ((word & kTargetByLocation) != kTargetGroupFlag || word == kSourceAnyDevice)
            return std::to_string(word);
        std::set<uint32_t> members;
        for (const GroupMemberRecord& m : m_image.groupMembers)
            if ((m.groupMask & (word & kGroupMaskBits)) == (word & kGroupMaskBits) && m.groupMask != 0)
                members.insert(m.deviceId);
        std::string text = "group";
        for (uint32_t member : members) text.append(" ").append(std::to_string(member));
        return text;
    }
    std::string Zones(uint16_t mask) const {
        if (mask == kTimeZoneAlways) return "always";
        // A zone becomes one 64-bit number, with start and days above end and holidays. The
        // widening must come before the shift, as a 32-bit value cannot be shifted by 32. The set
        // hides slot order and repeated zones.
        std::set<uint64_t> zones;
        for (int k = 0; k < kTimeZoneSlots; ++k)
            if (mask >> k & 1u)
                zones.insert(uint64_t{m_image.header.timeZones[k].startAndDays} << 32 |
                             m_image.header.timeZones[k].endAndHolidays);
        std::string text;
        for (uint64_t zone : zones) text += std::to_string(zone) + ",";
        return text;
    }
    std::string Action(int a) const {
        const ActionRecord& r = m_image.actions[a];
        std::string target;
        if (r.port != kPortRule) {
            target = Device(r.target);
        } else {
            // For this port the target is a mask of trigger slots: 0x6 means slots 1 and 2. The
            // rules are named by their text and sorted, so the same rules in other slots still
            // compare equal.
            std::vector<std::string> rules;
            for (int i = 0; i < kTriggerSlots; ++i)
                if (r.target >> i & 1u) rules.push_back(Rule(static_cast<uint32_t>(i)));
            std::sort(rules.begin(), rules.end());
            for (const std::string& rule : rules) target += "(" + rule + ")";
        }
        return std::to_string(r.port) + "/" + std::to_string(r.action) + "/" + std::to_string(r.durationMs) +
               " on " + target + " zones " + Zones(r.timeZoneMask);
    }

    // Not a copy: the image must outlive this object.
    const LPImage& m_image;
};

class StoreProperty : public ImportTest {};

TEST_F(StoreProperty, EveryStoreBuildsAndComesBackOrIsRefused) {
    int built = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ClearStore();
        rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
        Generator(store, seed).Fill(rfMaster);
        std::string error;
        std::vector<uint8_t> first(kImageSize);
        {
            char folder[] = "/tmp/corvel-property-XXXXXX";
            ASSERT_NE(::mkdtemp(folder), nullptr);
            CLocalProcDB builder(store);
            builder.SetImageFolder(folder);
            const std::string path = builder.BuildImage(rfMaster, error);
            // The folder can go before the result is checked: the path only tells whether the
            // build succeeded, and the bytes are taken from the builder's memory.
            std::filesystem::remove_all(folder);
            if (path.empty()) {
                EXPECT_FALSE(error.empty());  // refused with a reason
                ++refused;
                continue;
            }
            // Copied because the builder ends with this block, while the image is used up to the
            // final comparison.
            std::memcpy(first.data(), &builder.GetImage(), kImageSize);
        }
        ++built;
        const auto& image = *reinterpret_cast<const LPImage*>(first.data());
        // Checked before the import, so a malformed image shows up as a build failure and not an
        // import one. A failed ASSERT ends the test, and later seeds do not run.
        ASSERT_EQ(CheckRFImage(image), "");
        ASSERT_EQ(CheckRFReferences(image), "");
        ClearStore();
        rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
        prompts.texts.clear();
        ASSERT_TRUE(ImportRF(image, 1, 1, 1)) << (prompts.texts.empty() ? "" : prompts.texts[0]);
        const std::vector<uint8_t> second = BuildBytes<CLocalProcDB>(rfMaster);
        EXPECT_EQ(Meaning(*reinterpret_cast<const LPImage*>(second.data())).Rules(), Meaning(image).Rules());
    }
    // Both outcomes occur, so neither path goes untested.
    EXPECT_GT(built, 20);
    // The seeds split into 75 wild and 75 tame ones; a change to the generator's picks can shift
    // both counts.
    EXPECT_GT(refused, 20);
}

}  // namespace storeproperty
