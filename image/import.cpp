// What the RF reader and the ESPA interface imports share.
#include "image/import.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>

#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/events.h"

namespace Ravik2 {

// Replaces "%d", "%i" and "%u" with the values in order, without handing the text to printf, so a
// text and its values may differ in number: a placeholder with no value left becomes nothing, and
// spare values are ignored. "%d of %d" with {3, 10} gives "3 of 10". Other sequences such as "%5d"
// and a "%" at the end stay as written.
std::string FormatCounts(const std::string& format, std::initializer_list<long long> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%') {
            out += '%';
            ++i;
        } else if (conversion == 'd' || conversion == 'i' || conversion == 'u') {
            if (next != values.end()) out += std::to_string(*next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// An exact lookup in the table. A value above 255 is not in it and gives false, so this does not
// replace a check that the id fits one byte.
bool IsReservedLFId(uint32_t lfId) {
    static constexpr uint32_t kReserved[] = {0, 19, 53, 75, 77, 92, 127, 184, 213, 220, 254, 255};
    return std::find(std::begin(kReserved), std::end(kReserved), lfId) != std::end(kReserved);
}

// Decides by the record's type text, compared without regard to case, and not by any field of the
// record.
bool IsDeviceRecordId(CCache& cache, uint32_t id) {
    const std::string type = ProgramId(cache, id);
    return std::any_of(std::begin(kDeviceTypeNames), std::end(kDeviceTypeNames),
                       [&](const char* name) { return strcasecmp(name, type.c_str()) == 0; });
}

namespace {

// Days a month can have in some year (29 for February).
bool DayExists(int month, int day) {
    // The image's holiday table has no year, so 29 February counts as a day. The month is tested
    // before the array is indexed with month - 1; the order of the conditions matters.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1];
}

}  // namespace

// The prompter may be null and the pause empty: Refuse and ProgressStep test them before use.
CImageImport::CImageImport(CCache& cache, IImportDevices& devices, IPrompter* prompter, ImportPause pause)
    : m_cache(cache), m_devices(devices), m_prompter(prompter), m_pause(std::move(pause)) {}

// Fills the block and accepts it in stages: image present, magic right, then CheckImage on the
// tables. CheckImage runs only once the magic matches. A failing stage reports its own text
// through Refuse, so the caller just stops on false.
bool CImageImport::TakeImage(uint32_t masterId, bool espa, uint8_t* block) {
    const bool had =
        espa ? m_devices.CopyEspaImage(masterId, block) : m_devices.CopyRFReaderImage(masterId, block);
    int failure = 0;
    if (!had) {
        failure = IDS_IMPORT_NO_IMAGE;
    } else {
        // Copied out and not read through a cast pointer, because a byte block promises no
        // alignment for a 32-bit value.
        uint32_t magic = 0;
        std::memcpy(&magic, block, sizeof magic);
        if (magic != kImageMagic) failure = IDS_IMPORT_INVALID_IMAGE;
    }
    std::string text;
    if (failure != 0) {
        text = GetResourceString(failure);
    } else if (const std::string why = CheckImage(); !why.empty()) {
        text = FormatResourceString(IDS_IMPORT_REFUSED, {why});
    } else {
        return true;
    }
    Refuse(masterId, text);
    return false;
}

// The trace is written even without a prompter. The text goes in as an argument of "%s", since it
// can contain record names and a "%" in one must not act as a conversion.
void CImageImport::Refuse(uint32_t masterId, const std::string& text) {
    TraceObject(m_cache, masterId, "%s\n", text.c_str());
    if (m_prompter) m_prompter->ShowMessage(text, PromptIcon::Error);
}

// Runs the import in a fixed order: take and check the image, look for id conflicts, confirm,
// prepare, then badges, holidays and rules. Steps that can refuse come before those that write
// records. The block has to stay valid for the whole run, as does the header, which later steps
// read through m_header.
bool CImageImport::Run(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                       IImportProgress* window, bool espa, uint8_t* block, const ImageHeader* header) {
    if (!TakeImage(masterId, espa, block)) return false;
    m_header = header;
    m_master = masterId;
    // An id the store gives to a record of another kind would be dropped from the import:
    // refused before anything changes.
    if (const std::string held = CheckHolders(importRules != 0, importBadges != 0); !held.empty()) {
        Refuse(masterId, held);
        return false;
    }
    // Kept apart from importRules because the two are tested separately at the end: if rules were
    // not asked for, the run ends without the closing text; if they were asked for but
    // replaceRules is false by then, the closing text appears and the rules are left alone.
    bool replaceRules = importRules != 0;
    if (replaceRules && !PlanAndConfirm(importBadges != 0, replaceRules)) return false;
    m_window = window;
    m_ruleBase = "Rule[" + ShortMasterId() + "]";
    TraceObject(m_cache, m_master,
                "Starting to import data from image. Import Rules is %d , Import badges is %d , import badge "
                "names %d\n",
                importRules, importBadges, importBadgeNames);
    if (!Prepare(replaceRules)) return false;
    // SetObjects takes a rule's badges from m_badgeLists, so whatever fills those lists has to run
    // before ImportRules.
    if (importBadges) ImportBadges(importBadgeNames);
    // Not only a count: ReadHolidays creates the missing holiday records, and does so even when
    // neither rules nor badges were asked for.
    Report(FormatCounts(GetResourceString(IDS_IMPORT_HOLIDAYS), {ReadHolidays()}));
    // The image has no action count: the text shows the number of rules.
    Report(FormatCounts(GetResourceString(IDS_IMPORT_ACTIONS), {RuleCount()}));
    if (!importRules) return true;
    if (replaceRules) {
        ImportRules();
        // Has to follow ImportRules, because new rules may name a group that existed before
        // (SetObjects and ResolveGroup look for one). Which groups are left over is known only
        // after that.
        DropUnnamedGroups();
    }
    const std::string done = GetResourceString(IDS_IMAGE_IMPORT_DONE);
    Trace("%s\n", done.c_str());
    Progress(done);
    return true;
}

void CImageImport::Progress(const std::string& text) {
    if (m_window) m_window->ImportProgress(text);
}

void CImageImport::Report(const std::string& text) {
    TraceObject(m_cache, m_master, "%s\n", text.c_str());
    Progress(text);
}

// Returns the step for ProgressStep: a fifth of the total, rounded down, and at least 1, so the
// remainder there never divides by zero. A total of 23 gives 4, with messages at 4, 8, 12, 16 and
// 20; a total of 9 gives 1.
int CImageImport::BeginBadges(int total) {
    Report(FormatCounts(GetResourceString(IDS_IMPORT_BADGES_TOTAL), {total}));
    return total / 5 >= 2 ? total / 5 : 1;
}

// The step must be the one BeginBadges returned. The pause follows reported steps only, so its
// cost grows with the number of messages and not with the number of badges.
void CImageImport::ProgressStep(int done, int total, int step) {
    if (done % step != 0) return;
    Progress(FormatCounts(GetResourceString(IDS_IMPORT_BADGES_STEP), {done, total}));
    if (m_pause) m_pause(kImportStepPauseMs);
}

void CImageImport::EndBadges(int created, int total) {
    Report(FormatCounts(GetResourceString(IDS_IMPORT_BADGES_DONE), {created, total, total}));
}

// The image holds 32 bits of an id, while a stored one may be longer. An exact match wins;
// otherwise the first badge that agrees in the low bits is taken. An exact holder of another type
// does not end the search, since a badge may still match by its low bits. Id 0 is no badge.
uint32_t CImageImport::FindImageBadge(uint32_t badgeId) {
    if (badgeId == 0) return 0;
    const uint32_t exact = m_cache.FindByNeuron(uint64_t{badgeId});
    if (exact != 0 && m_cache.IsProgramId(exact, RecordType::Badge)) return exact;
    CDWordArray holders;
    m_cache.FindByNeuronLowBits(badgeId, holders);
    for (uint32_t holder : holders)
        if (m_cache.IsProgramId(holder, RecordType::Badge)) return holder;
    return 0;
}

// Returns the text for the first id that belongs to a record other than a badge, or "" if there is
// none. An id nobody holds passes, and so does one FindImageBadge resolves. Only an exact holder
// counts as a conflict; a device that merely shares the low bits does not.
std::string CImageImport::CheckBadgeIds(std::span<const uint32_t> badgeIds) {
    for (uint32_t badgeId : badgeIds) {
        if (badgeId == 0 || FindImageBadge(badgeId) != 0) continue;
        if (const uint32_t holder = m_cache.FindByNeuron(uint64_t{badgeId})) {
            char idText[16];
            // Eight hexadecimal digits with leading zeros: 0x2A is shown as "0000002A".
            std::snprintf(idText, sizeof idText, "%08X", badgeId);
            return HeldText(IDS_HELD_BY_BADGE, idText, holder);
        }
    }
    return {};
}

// A holder that is neither a badge nor a pager is described as a device, whatever its type. A
// holder without a name is shown by its "Neuron" text, so the message still identifies it.
std::string CImageImport::HeldText(int kind, const std::string& idText, uint32_t holder) {
    int holderKind = IDS_HELD_BY_DEVICE;
    if (m_cache.IsProgramId(holder, RecordType::Badge))
        holderKind = IDS_HELD_BY_BADGE;
    else if (m_cache.IsProgramId(holder, RecordType::Pager))
        holderKind = IDS_HELD_BY_PAGER;
    std::string name = Name(m_cache, holder);
    if (name.empty()) name = Text(m_cache, holder, Key::Neuron);
    return FormatResourceString(IDS_IMPORT_ID_HELD,
                                {GetResourceString(kind), idText, GetResourceString(holderKind), name});
}

// Creates the rule with the values its trigger record holds and returns its id, or 0 if the lock
// was not had or no record was made. Badges, input devices and the LF source are added afterwards
// by SetObjects, SetInputDevices and SetLFSource, which need this id.
uint32_t CImageImport::CreateRule(const char* type, const TriggerRecord& t, const TriggerMessage& message,
                                  uint16_t holdTime) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CImageImport::CreateRule")) return 0;
    TraceObject(
        m_cache, m_master,
        "Add trigger:\n\t Core event [%d]\n\t Event data [%d]\n\t Timezone[%d]\n\t Activations [%d]\n\t "
        "Source [%d]\n",
        t.event, t.eventData, t.timeZoneMask, static_cast<int>(t.actionsMask), static_cast<int>(t.source));
    const uint32_t rule = m_cache.CreateRecord(type);
    if (rule == 0) return 0;
    m_cache.SetULong(rule, Key::Master, m_master);
    const std::string text = ReadFixed(message, kTriggerMessageWidth);
    // The text an RF builder writes for a rule without message is no message of the rule's.
    if (!text.empty() && !IsBuiltMessage(type, t, message)) m_cache.SetString(rule, Key::DisplayMsg, text);
    // SetObjects builds a new badge group's name from this stored name, so it must be set before
    // that call.
    m_cache.SetString(rule, Key::Name, RuleName(type, t, message, holdTime));
    m_cache.SetInt(rule, Key::Event, t.event);
    m_cache.SetInt(rule, Key::TimeRequired, holdTime);
    // The event-data byte is the rule's "EventData" for every event but LF, where it is the
    // LF id and the source word carries the LF event.
    if (t.event != EVENT_LF) m_cache.SetInt(rule, Key::EventData, t.eventData);
    return rule;
}

// The last four characters of the id without its colons: "00:1A:2B:3C" gives "2B3C". A shorter id
// is used whole. Run puts the result into the base of the rule names.
std::string CImageImport::ShortMasterId() const {
    std::string neuron = Text(m_cache, m_master, Key::Neuron);
    neuron.erase(std::remove(neuron.begin(), neuron.end(), ':'), neuron.end());
    return neuron.size() > 4 ? neuron.substr(neuron.size() - 4) : neuron;
}

// Reads the actions, rules and groups before deleting anything; if one read fails, nothing is
// deleted and the result is false. Without withActions the actions are not read, and their list
// stays empty for NoteNames.
bool CImageImport::DeleteMasterRecords(bool withActions) {
    // One lock over the reads and the deletes: which groups are shared must not change between
    // them, and a list that cannot be read must not look empty (that would delete a group
    // another master still uses).
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) {
        TraceObject(m_cache, m_master, "Import refused: the store lock was not had\n");
        return false;
    }
    CDWordArray actions, rules, groups;
    if ((withActions && !m_cache.GetOutputs(m_master, actions)) || !m_cache.GetTriggers(m_master, rules) ||
        !OwnDeviceGroups(groups)) {
        TraceObject(m_cache, m_master, "Import refused: the master's rules could not be read\n");
        return false;
    }
    // Both notes must be taken while the records still exist. SetObjects later compares against
    // the badge groups noted here to use an old group again.
    NoteBadgeGroups(rules);
    NoteNames(rules, actions);
    m_oldGroups = groups;
    if (withActions) {
        TraceObject(m_cache, m_master, "Delete master actions %d\n", static_cast<int>(actions.size()));
        for (uint32_t id : actions) m_cache.DeleteObject(id);
    }
    TraceObject(m_cache, m_master, "Delete master triggers  %d\n", static_cast<int>(rules.size()));
    for (uint32_t id : rules) m_cache.DeleteObject(id);
    return true;
}

// Bit b of the mask stands for rule slot b: a mask of 0x5 adds the badge to lists 0 and 2. Repeats
// are not filtered here; SetObjects drops them.
void CImageImport::AddToBadgeLists(uint32_t badge, uint32_t ruleMask) {
    for (int b = 0; b < 32; ++b)
        if (ruleMask >> b & 1u) m_badgeLists[b].push_back(badge);
}

// Returns 0 if the lock was not had or no record was made. An empty name leaves the field unset,
// as for the groups ResolveGroup makes.
uint32_t CImageImport::CreateGroup(const char* membersType, const std::string& name,
                                   const CDWordArray& members) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CImageImport::CreateGroup")) return 0;
    const uint32_t group = m_cache.CreateRecord(RecordType::Group);
    if (group == 0) return 0;
    m_cache.SetString(group, Key::MembersPID, membersType);
    if (!name.empty()) m_cache.SetString(group, Key::Name, name);
    for (uint32_t member : members) m_cache.AddToGroup(group, member);
    return group;
}

// Turns a group mask into a group record, preferring one that already has the same members. The
// result is cached by mask alone, so within one import the same mask must come with the same
// entries, type and member function. Returns 0 for an empty mask or when no member resolves.
uint32_t CImageImport::ResolveGroup(uint32_t groupMask, std::span<const GroupMemberRecord> entries,
                                    const char* membersType,
                                    const std::function<uint32_t(uint32_t)>& member) {
    if (groupMask == 0) return 0;
    const auto cached = m_groupCache.find(groupMask);
    if (cached != m_groupCache.end()) return cached->second;
    CDWordArray members;
    for (const GroupMemberRecord& entry : entries) {
        // An entry must carry every bit of the mask, not just one: for mask 0x6, an entry with 0x7
        // belongs and one with 0x2 does not.
        if ((entry.groupMask & groupMask) != groupMask) continue;
        const uint32_t id = member(entry.deviceId);
        if (id != 0 && std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
    }
    uint32_t group = 0;
    if (!members.empty()) {
        group = m_cache.FindGroupWithMembers(m_master, members);
        if (group == 0) group = CreateGroup(membersType, std::string(), members);
    }
    // A result of 0 is stored too, so a mask without usable members is not worked out again for
    // each rule.
    m_groupCache[groupMask] = group;
    return group;
}

// Names the slot's badges in one of three ways, tried in order: an old group with exactly these
// badges, a plain list up to kMaxListedBadges, or a new group. A slot without badges leaves
// "Objects" unwritten.
void CImageImport::SetObjects(uint32_t rule, int slot) {
    // A badge the image lists twice is named once.
    CDWordArray badges;
    std::unordered_set<uint32_t> seen;
    for (uint32_t badge : m_badgeLists[slot])
        if (seen.insert(badge).second) badges.push_back(badge);
    if (badges.empty()) return;
    // The group the rules named before holds the same badges: the rule names it again.
    const std::set<uint32_t> same(badges.begin(), badges.end());
    // Compared as sets, so the order of the badges does not matter. The group is checked for
    // existence because it was noted before the old records were deleted.
    for (const auto& [group, members] : m_badgeGroups)
        if (members == same && m_cache.Exists(group)) {
            m_cache.SetIdList(rule, Key::Objects, CDWordArray{group});
            return;
        }
    if (badges.size() <= kMaxListedBadges) {
        m_cache.SetIdList(rule, Key::Objects, badges);
        return;
    }
    const uint32_t group = CreateGroup(RecordType::Badge, "Group_" + Text(m_cache, rule, Key::Name), badges);
    if (group != 0) m_cache.SetIdList(rule, Key::Objects, CDWordArray{group});
}

// ---- time frames ----------------------------------------------------------------------------

uint32_t CImageImport::FindTimeZone(uint32_t word0, uint32_t word1) {
    // Wrapping the words in a record lets the same accessors decode them here and in
    // CreateTimeZone. A match needs equal start, end, holiday types and days; the name plays no
    // part, so a frame the user renamed is still found.
    const TimeZoneRecord record{word0, word1};
    for (uint32_t id : OfType(m_cache, RecordType::TimeZone)) {
        // All four are read (a read adds a missing field), whatever the first ones hold.
        const uint32_t start = DWord(m_cache, id, Key::TimeStart), end = DWord(m_cache, id, Key::TimeEnd);
        const uint32_t holidays = DWord(m_cache, id, Key::Holidays), days = DWord(m_cache, id, Key::Days);
        if (start == TimeZoneStart(record) && end == TimeZoneEnd(record) &&
            holidays == TimeZoneHolidayTypes(record) && days == TimeZoneDays(record)) {
            TraceObject(m_cache, m_master, "found matched TZ %d\n", static_cast<int>(id));
            return id;
        }
    }
    return 0;
}

// Stores the same four decoded values that FindTimeZone compares, so importing the same slot again
// finds this frame and makes no second one.
uint32_t CImageImport::CreateTimeZone(uint32_t word0, uint32_t word1) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CImageImport::CreateTimeZone")) return 0;
    const TimeZoneRecord record{word0, word1};
    const uint32_t id = m_cache.CreateRecord(RecordType::TimeZone);
    if (id == 0) return 0;
    // A reference into m_nameHints, so the hint for this base name is kept from one call to the
    // next within the import.
    int& hint = m_nameHints["TZ"];
    m_cache.SetString(id, Key::Name, MakeUniqueNameFrom(m_cache, "TZ", RecordType::TimeZone, hint));
    m_cache.SetULong(id, Key::TimeStart, TimeZoneStart(record));
    m_cache.SetULong(id, Key::TimeEnd, TimeZoneEnd(record));
    m_cache.SetULong(id, Key::Days, TimeZoneDays(record));
    m_cache.SetULong(id, Key::Holidays, TimeZoneHolidayTypes(record));
    TraceObject(m_cache, m_master, "New TZ created : id %d  , start %d , end %d , days %d , holiday %d\n",
                static_cast<int>(id), static_cast<int>(TimeZoneStart(record)),
                static_cast<int>(TimeZoneEnd(record)), static_cast<int>(TimeZoneDays(record)),
                static_cast<int>(TimeZoneHolidayTypes(record)));
    return id;
}

// Maps an image slot to a stored time frame, found or newly created, and remembers it so that
// rules sharing the slot share the record. Returns 0 for a slot out of range, a missing header or
// a free slot.
uint32_t CImageImport::ResolveTimeZone(int slot) {
    if (slot < 0 || slot >= kTimeZoneSlots || !m_header) return 0;
    if (m_timeZoneResolved[slot]) return m_timeZones[slot];
    const TimeZoneRecord& record = m_header->timeZones[slot];
    if (TimeZoneIsFree(record)) return 0;
    uint32_t id = FindTimeZone(record.startAndDays, record.endAndHolidays);
    if (id == 0) id = CreateTimeZone(record.startAndDays, record.endAndHolidays);
    m_timeZones[slot] = id;
    m_timeZoneResolved[slot] = true;
    return id;
}

// Bit k stands for slot k, and bits below first are ignored: mask 0x3 with first 1 gives the frame
// of slot 1 only. Slots that resolve to 0 are left out, so positions in the result do not match
// slot numbers.
CDWordArray CImageImport::TimeZonesOfMask(uint16_t mask, int first) {
    CDWordArray zones;
    for (int k = first; k < kTimeZoneSlots; ++k)
        if (mask >> k & 1u)
            if (const uint32_t zone = ResolveTimeZone(k)) zones.push_back(zone);
    return zones;
}

// Writes a flat list of pairs, record id then input number: inputs 2 and 5 of record 41 become
// {41, 2, 41, 5}. An input whose device the callback cannot resolve is left out. The list is
// written even when empty.
void CImageImport::SetInputDevices(uint32_t rule, int slot, std::span<const InputRecord> inputs,
                                   const std::function<bool(uint32_t, uint32_t&)>& device) {
    CDWordArray pairs;
    for (const InputRecord& input : inputs) {
        if (!(input.triggerMask >> slot & 1u) || input.inputNumber == kInputUnused) continue;
        uint32_t record = 0;
        // Tested before the callback, because device id 0 here is a wildcard and not a device to
        // look up.
        if (input.deviceId == 0 && input.inputNumber == 32)
            pairs.insert(pairs.end(), {0, 32});  // any device, any input
        else if (device(input.deviceId, record))
            pairs.insert(pairs.end(), {record, input.inputNumber});
    }
    m_cache.SetIdList(rule, Key::InputDevices, pairs);
}

// Completes an LF rule, for which CreateRule leaves "EventData" unset. With lfDevice 0 the failure
// is traced and neither field is written.
void CImageImport::SetLFSource(uint32_t rule, const TriggerRecord& t, uint32_t lfDevice) {
    if (lfDevice == 0) {
        TraceObject(m_cache, m_master, "!!!!Fail to find LF id %d\n", t.eventData);
        return;
    }
    m_cache.SetIdList(rule, Key::Devices, CDWordArray{lfDevice});
    m_cache.SetULong(rule, Key::EventData, t.source);
}

// ---- holidays -------------------------------------------------------------------------------

uint8_t CImageImport::FilterHolidayTypes(int month, int day, uint8_t types) const {
    // The range test also guards the table index; a day outside it comes back unfiltered.
    // Otherwise the types already covered are removed: types 0x5 with cover 0x4 leave 0x1.
    if (month < 1 || month > 12 || day < 1 || day > 31) return types;
    return static_cast<uint8_t>(types & ~m_holidayCover[month - 1][day]);
}

// Works in two passes: the first collects what the stored holidays cover, the second creates a
// one-day holiday for each day whose types in the image are not fully covered. Importing the same
// image again therefore adds nothing for days already stored. Returns the number created.
int CImageImport::ReadHolidays() {
    if (!m_header) return 0;
    // Which types the stored holidays cover on each day, built once: a holiday covers the days
    // from its start to its end date (month and day) of the year, both included. A range whose
    // end comes before its start crosses the year end and covers both of its parts, as the
    // builder marks it. A holiday whose dates are no days of a year covers nothing; the builder
    // skips it too.
    std::memset(m_holidayCover, 0, sizeof m_holidayCover);
    // The upper bounds are tested on the unsigned values first, so a huge stored number cannot
    // turn negative in the cast and index the day table wrongly.
    const auto isDay = [](uint32_t month, uint32_t day) {
        return month <= 12 && day <= 31 && DayExists(static_cast<int>(month), static_cast<int>(day));
    };
    for (uint32_t id : OfType(m_cache, RecordType::Holiday)) {
        const CDWordArray date = Ids(m_cache, id, Key::Date);
        if (date.size() != 4 || !isDay(date[0], date[1]) || !isDay(date[2], date[3])) continue;
        const uint32_t calendar = DWord(m_cache, id, Key::Calendar);
        // Month times 32 plus day sorts dates in calendar order, as no day exceeds 31. 24 December
        // is 408 and 2 January is 34.
        const uint64_t start = uint64_t{date[0]} * 32 + date[1];
        const uint64_t end = uint64_t{date[2]} * 32 + date[3];
        const bool acrossYearEnd = end < start;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                const uint64_t key = uint64_t(month) * 32 + uint64_t(day);
                // For 24 December to 2 January the end 34 is below the start 408, so one side
                // suffices: 31 December (415) and 1 January (33) are covered, 3 January (35) is
                // not. Within one year both sides must hold.
                if (acrossYearEnd ? key >= start || key <= end : key >= start && key <= end)
                    m_holidayCover[month - 1][day] |= static_cast<uint8_t>(calendar & 0x0F);
            }
    }

    int created = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int byte = 0; byte < 16; ++byte) {
            const uint8_t value = m_header->holidays[month - 1][byte];
            for (int half = 0; half < 2; ++half) {
                // Each byte holds two days, the earlier one in the high half: byte 0 is days 1 and
                // 2, byte 15 is days 31 and 32.
                const int day = 2 * byte + 1 + half;
                const uint8_t nibble = static_cast<uint8_t>(half == 0 ? value >> 4 : value & 0x0F);
                if (nibble == 0) continue;
                // Must come before the cover table is used: the last half byte gives day 32, which
                // lies outside the days the table is filled for.
                if (!DayExists(month, day)) {
                    TraceObject(m_cache, m_master, "Holiday bitmap marks %d/%d, which is no day: skipped\n",
                                month, day);
                    continue;
                }
                // Only the types still missing go into the new record: with 0x3 in the image and
                // 0x1 already covered, it gets 0x2.
                const uint8_t types = FilterHolidayTypes(month, day, nibble);
                if (types == 0) continue;
                // Made whole under the store's lock: a snapshot sees it whole or not at all.
                CLPSingleLock lock;
                if (!LockStore(lock, "CImageImport::ImportHolidays")) continue;
                const uint32_t id = m_cache.CreateRecord(RecordType::Holiday);
                if (id == 0) continue;
                int& hint = m_nameHints["Holiday"];
                m_cache.SetString(id, Key::Name,
                                  MakeUniqueNameFrom(m_cache, "Holiday", RecordType::Holiday, hint));
                const uint32_t m = static_cast<uint32_t>(month), d = static_cast<uint32_t>(day);
                // Start and end are the same day, so a holiday of several days in the image
                // becomes one record per day.
                m_cache.SetIdList(id, Key::Date, CDWordArray{m, d, m, d});
                m_cache.SetULong(id, Key::Calendar, types);
                // Keeps the cover table in step with the store, so a later FilterHolidayTypes call
                // counts this holiday as well.
                m_holidayCover[month - 1][day] |= types;
                ++created;
            }
        }
    }
    return created;
}

}  // namespace Ravik2
