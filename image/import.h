#pragma once
// Import of a local-processing image read back from a master device into the store: the
// reverse of the image builders. CLocalProcImport reads an RF reader master's image and
// recreates badges, rules ("LPTrigger"), actions ("LPOutput"), time frames, holidays, device
// and badge groups, and the slave and LF devices the rules name. CEspaLocalProcImport reads
// an ESPA interface's image and recreates its rules ("EspaLPTrigger"), time frames, holidays,
// groups and pagers, linking them to badges and devices the store already holds.
//
// An import works on the store it is given, runs to its end on the calling thread (the
// user-interface thread), one store call at a time, and saves nothing. One object serves one
// import.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/badgeids.h"
#include "core/lpstring.h"
#include "image/espalayout.h"
#include "image/imagetext.h"
#include "image/importui.h"
#include "image/layout.h"

class CCache;

namespace Ravik2 {

// The pause after each progress step of the badge phase (ms).
constexpr unsigned kImportStepPauseMs = 100;
// A rule naming more badges than this gets a badge group instead of a list.
constexpr size_t kMaxListedBadges = 10;

// Fills the "%d" (and "%u", "%i") conversions of a UI text with the numbers in order; "%%" is
// a percent sign and any other "%" sequence stays as it is, so an overridden text can never
// read an argument that is not there.
std::string FormatCounts(const std::string& format, std::initializer_list<long long> values);

// An LF id that never names an LF device.
bool IsReservedLFId(uint32_t lfId);

// Whether a record of the store is a device (its type is one of the device type names).
bool IsDeviceRecordId(CCache& cache, uint32_t id);
// True for the message an RF builder writes for a rule of that type ("LPTrigger") that has none
// (its event and event data, named).
bool IsBuiltMessage(const char* type, const TriggerRecord& t, const TriggerMessage& message);

// Reads of a stored field that add nothing to the record (a getter adds a missing field,
// empty), so that working out what an import would change, which may be declined, changes
// nothing: the field's text, number or id list; empty or 0 when it is missing.
std::string PeekText(CCache& cache, uint32_t id, const char* key);
int PeekInt(CCache& cache, uint32_t id, const char* key);
CDWordArray PeekIds(CCache& cache, uint32_t id, const char* key);

// Removes the empty fields that reads added to the store since `before` (its text then): a
// read adds a missing field, empty, so an import that was declined after its plan read the
// store leaves the store text as it was.
void RemoveAddedEmptyFields(CCache& cache, const std::string& before);

// Why no image the builders make could be this block (a damaged image, or one of the other
// layout): a short text naming the field and its value; empty when the block fits.
std::string CheckRFImage(const LPImage& image);
std::string CheckEspaImage(const EspaLPImage& image);

// What both imports share: taking the image, progress, time frames, holidays, badge objects
// of rules, and removing what a rules import replaces.
class CImageImport {
public:
    // An import into the given store.
    CImageImport(CCache& cache, IImportDevices& devices, IPrompter* prompter, ImportPause pause = SleepPause);
    virtual ~CImageImport() = default;
    CImageImport(const CImageImport&) = delete;
    CImageImport& operator=(const CImageImport&) = delete;

    // Resolves time-zone slot k of the image to an "LPTimeZone" record: an existing record
    // with the same four values, or a new one. 0 for a free slot.
    uint32_t ResolveTimeZone(int slot);
    // The "LPTimeZone" record whose "TimeStart", "TimeEnd", "Holidays" and "Days" are those of
    // the two words of a time-zone slot; 0 when none.
    uint32_t FindTimeZone(uint32_t word0, uint32_t word1);
    // Creates one-day "Holiday" records for the days of the holiday bitmap whose holiday types
    // no stored holiday covers yet; the number created.
    int ReadHolidays();
    // The types (bit t = type t) left of types once the stored holidays that cover the day
    // are taken away. Uses the coverage table ReadHolidays builds.
    uint8_t FilterHolidayTypes(int month, int day, uint8_t types) const;

protected:
    // What a rules import would do to the rules, actions and device groups the store holds
    // for the master: nothing (same: the store builds this very image, so it already holds
    // what the image means), or the changes, one text line per stored record.
    struct RulesPlan {
        bool same = false;
        std::vector<std::string> changes;
    };

    // One import: takes the image into block (an RF reader or ESPA image), then runs the
    // phases below in order. False when there is no image or it is not valid.
    bool Run(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
             IImportProgress* window, bool espa, uint8_t* block, const ImageHeader* header);
    // What a rules import replaces is removed, and what the phases look up is prepared.
    // False when the store could not be read, before anything was changed.
    virtual bool Prepare(bool importRules) = 0;
    // Why the image taken cannot be imported (see CheckRFImage); empty when it can.
    virtual std::string CheckImage() const = 0;
    // Why the store cannot take what the import would bring in (an id of the image that a
    // record of another kind holds), as the text to show; empty when it can. Changes nothing.
    virtual std::string CheckHolders(bool importRules, bool importBadges) = 0;
    // The plan of a rules import (with the badges or without), made under the store lock;
    // changes nothing. By default the import cannot tell: it replaces the rules without a
    // list.
    virtual RulesPlan PlanRules(bool withBadges);
    virtual void ImportBadges(int importBadgeNames) = 0;
    // The image's trigger count, at most the 32 slots.
    virtual int RuleCount() const = 0;
    virtual void ImportRules() = 0;

    // Copies the master's image into block. Shows the failure and returns false when there is
    // none, its magic is wrong or its tables fit no image of the layout; the store is then
    // unchanged.
    bool TakeImage(uint32_t masterId, bool espa, uint8_t* block);
    // Shows why an import was refused and traces it for the master.
    void Refuse(uint32_t masterId, const std::string& text);
    // Before a rules import: the store already holds what an image means that it builds
    // itself, so its rules, names and groups stay as they are (replaceRules false). Else an
    // import with badges lists the stored records it would change and asks first. False when
    // the import stops there (the store lock not had, or No), nothing changed.
    bool PlanAndConfirm(bool withBadges, bool& replaceRules);
    // Asks whether the changes may be made (none: yes). False, traced, when the operator says
    // No; an import without a prompter goes on.
    bool ConfirmChanges(const std::vector<std::string>& changes);
    void Progress(const std::string& text);
    // Sends a progress text and traces it for the master.
    void Report(const std::string& text);
    // The badge phase's first text; the number of badges between two step texts.
    int BeginBadges(int total);
    void ProgressStep(int done, int total, int step);
    void EndBadges(int created, int total);
    // The stored badge an image's badge id stands for: the badge whose "Neuron" is the id, else
    // the one whose id ends in it (a master keeps the low 32 bits only); 0 when none.
    uint32_t FindImageBadge(uint32_t badgeId);
    // The refusal's text when a record other than a badge holds a badge id of the image's
    // first `count` badge records that no badge stands for; empty when none does.
    template <class BadgeRecordType, size_t N>
    std::string CheckBadgeHolders(const BadgeRecordType (&records)[N], uint32_t count) {
        std::vector<uint32_t> ids(std::min<size_t>(count, N));
        for (size_t i = 0; i < ids.size(); ++i) ids[i] = records[i].badgeId;
        return CheckBadgeIds(ids);
    }
    std::string CheckBadgeIds(std::span<const uint32_t> badgeIds);
    // The refusal's text for an id the image holds as `kind` (an IDS_HELD_BY_ text id) but the
    // store record `holder` has; idText is the id as shown.
    std::string HeldText(int kind, const std::string& idText, uint32_t holder);

    // Creates a rule of the type with the fields both layouts hold alike: master, message,
    // name, event, hold time and (but for LF events) event data.
    uint32_t CreateRule(const char* type, const TriggerRecord& trigger, const TriggerMessage& message,
                        uint16_t holdTime);
    // Removes the master's actions (when withActions) and rules, and notes the device groups
    // only its own rules and actions name: the import names them again where the image has a
    // group of the same members, and DropUnnamedGroups removes the others.
    // False, with nothing deleted, when the store lock is not had or a list cannot be read.
    bool DeleteMasterRecords(bool withActions);
    // The device groups only the master's own rules and actions name (into groups); false
    // when a list cannot be read. Expects the store lock held or takes it.
    bool OwnDeviceGroups(CDWordArray& groups);
    // Removes the noted device groups that no rule or action names after the import.
    void DropUnnamedGroups();
    // The master's "Neuron" without ":" and cut to its last 4 characters.
    std::string ShortMasterId() const;
    // Writes "Objects" of a rule from the badges collected for its slot: a badge group that
    // the master's rules named before the import and that holds exactly these badges, else the
    // badges (a new group of them past kMaxListedBadges).
    void SetObjects(uint32_t rule, int slot);
    // Notes the badge groups that the rules name, before a rules import deletes them.
    void NoteBadgeGroups(const CDWordArray& rules);
    // Notes the names of the rules and actions a rules import deletes, in the order a build
    // gives them slots, with what each one's slot holds.
    void NoteNames(const CDWordArray& rules, const CDWordArray& actions);
    // The name the rule or action of a slot had before the import when its slot holds the same
    // event (rules) or output (actions) the image does; else a new name.
    std::string RuleName(const char* type, const TriggerRecord& t, const TriggerMessage& message,
                         uint16_t holdTime);
    std::string ActionName(int slot, const ActionRecord& r);
    struct OldName;
    // What a stored rule or action keeps for its name, and whether the image's rule or action
    // of its slot keeps that name.
    OldName NoteRule(uint32_t rule);
    OldName NoteAction(uint32_t action);
    static bool KeepsName(const OldName& old, const char* type, const TriggerRecord& t,
                          const TriggerMessage& message, uint16_t holdTime);
    static bool KeepsName(const OldName& old, const ActionRecord& r);
    void AddToBadgeLists(uint32_t badge, uint32_t ruleMask);
    // A new "Group" with the given members type (and name when not empty) holding members.
    uint32_t CreateGroup(const char* membersType, const std::string& name, const CDWordArray& members);
    // The device group of a group mask: the records of the group-member entries whose mask
    // holds every bit of it (member gives an entry's record, 0 for none), as an existing
    // group of the master's type with exactly these members or a new one. 0 when no member.
    uint32_t ResolveGroup(uint32_t groupMask, std::span<const GroupMemberRecord> entries,
                          const char* membersType, const std::function<uint32_t(uint32_t deviceId)>& member);
    uint32_t CreateTimeZone(uint32_t word0, uint32_t word1);
    // An LF rule's source: its LF device (0 when the LF id names none) and its LF event.
    void SetLFSource(uint32_t rule, const TriggerRecord& trigger, uint32_t lfDevice);
    // The time frames of the set bits of a time-zone mask from slot `first` on (free slots
    // name none).
    CDWordArray TimeZonesOfMask(uint16_t mask, int first);
    // Writes "InputDevices" of an input rule: a pair (device record, input number) for every
    // used input entry whose mask holds the rule's slot; (0, 32) stands for any device. device
    // gives an entry's record and whether the entry is listed.
    void SetInputDevices(uint32_t rule, int slot, std::span<const InputRecord> inputs,
                         const std::function<bool(uint32_t deviceId, uint32_t& record)>& device);

    CCache& m_cache;
    IImportDevices& m_devices;
    IPrompter* m_prompter;
    ImportPause m_pause;
    IImportProgress* m_window = nullptr;
    uint32_t m_master = 0;
    const ImageHeader* m_header = nullptr;
    std::array<CDWordArray, 32> m_badgeLists;
    std::array<uint32_t, kTimeZoneSlots> m_timeZones{};
    std::array<bool, kTimeZoneSlots> m_timeZoneResolved{};
    std::map<uint32_t, uint32_t> m_groupCache;                           // group mask -> group id
    std::string m_ruleBase;                                              // "Rule[%s]" of the short master id
    std::vector<std::pair<uint32_t, std::set<uint32_t>>> m_badgeGroups;  // group -> its badges
    struct OldName {
        std::string name;
        int event, data, hold, port;  // the rule's event, data and hold time; the action's port
        std::string text;             // the rule's message, the action's duration
    };
    std::vector<OldName> m_oldRules, m_oldActions;  // in slot order
    CDWordArray m_oldGroups;                        // the master's device groups before
    int m_rulesNamed = 0;
    std::map<std::string, int> m_nameHints;  // base name -> first number worth trying
    uint8_t m_holidayCover[12][32]{};        // types covered by stored holidays, per day
};

// The RF reader master's import.
class CLocalProcImport : public CImageImport {
public:
    // An import that reads the image into a block of its own.
    CLocalProcImport(CCache& cache, IImportDevices& devices, IPrompter* prompter,
                     ImportPause pause = SleepPause);
    // An import that reads the image into block (the image object's), which outlives it.
    CLocalProcImport(CCache& cache, LPImage& block, IImportDevices& devices, IPrompter* prompter,
                     ImportPause pause = SleepPause);

    // Imports the image the device manager keeps for the RF reader master masterId. Badges
    // only with importBadges (renaming found ones only with importBadgeNames); holidays
    // always; the master's rules, actions and device groups are replaced only with
    // importRules. False when there is no image or it is not valid (store unchanged).
    bool ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                     IImportProgress* window);

    // Writes "Devices" of a rule or action from an image target word.
    void SetTargetDevices(uint32_t target, uint32_t masterId, uint32_t recordId);
    // Whether a target or source word is the id of a device entry of the image. The builder
    // writes a single device as its id unchanged, so bit 31 or 30 of such a word is part of
    // the id; only a word that names no device entry is read as a group mask or "by location".
    // 0 (the master), 0xFFFFFFFF (any device) and 0xC0000000 (by location) are never ids.
    bool IsDeviceWord(uint32_t word) const;
    // Writes "TimeZone" of a rule or action from a time-zone mask.
    void SetTimeZones(uint16_t mask, uint32_t recordId);
    // The DeviceRecord index of a device id (device entries only), its type name and name; -1
    // when the table has none.
    int GetDeviceInfo(uint32_t deviceId, std::string& typeName, std::string& name) const;
    uint32_t CreateSlave(uint32_t deviceId, uint32_t masterId);
    uint32_t CreateLFDevice(int index);
    int FindLFDevice(uint32_t lfId) const;
    // Turns the rule masks of the master's Rule actions into the ids of the imported rules.
    void ImportRuleActionTargets(uint32_t masterId, const std::map<int, uint32_t>& ruleMap);

    const LPImage& Image() const { return *m_image; }

private:
    bool Prepare(bool importRules) override;
    std::string CheckImage() const override;
    std::string CheckHolders(bool importRules, bool importBadges) override;
    RulesPlan PlanRules(bool withBadges) override;
    // The plan's lines for the stored rules, actions and device groups the image fills
    // otherwise; same tells whether a slot of the image means what the store builds there.
    void ListRuleChanges(RulesPlan& plan, bool withBadges, const std::function<bool(int slot)>& same);
    void ListActionChanges(RulesPlan& plan, const std::function<bool(int slot)>& same);
    void ListGroupChanges(RulesPlan& plan);
    void ImportBadges(int importBadgeNames) override;
    // One badge record of the image into the store (made whole under the store's lock); false
    // when none is stored.
    bool ImportBadge(const BadgeRecord& record, const std::string& name, int importBadgeNames);
    int RuleCount() const override;
    void ImportRules() override;
    uint32_t ImportAction(int slot);
    // The record of a device id of the image (0 = the master): found, or created from the
    // device table; 0 when neither.
    uint32_t ResolveDevice(uint32_t deviceId);
    // The stored device an image's device id stands for: the device whose "Neuron" is the id,
    // else one whose id ends in it (the image keeps the low 32 bits), this master's first; 0
    // when none.
    uint32_t FindImageDevice(uint32_t deviceId);
    // A device record an image's device id may name: a device other than a standalone LF unit.
    bool IsBusDevice(uint32_t id);
    // The refusal of an image naming (as idText) `device`, a device of another master; empty
    // for none, the importing master and its own devices.
    std::string ForeignDeviceText(const std::string& idText, uint32_t device);
    // The device group of a group mask; 0 when no member matches.
    uint32_t ResolveGroup(uint32_t groupMask);
    // The actions the rules to import fire (bit a = action slot a).
    uint32_t UsedActions() const;
    // The device ids (devices) and group masks (groups) the rules and those actions name.
    void NamedDevices(uint32_t usedActions, std::set<uint32_t>& devices, std::set<uint32_t>& groups) const;
    // Creates the devices and groups the rules and actions to import name, in the order of the
    // image's tables, so a new build lists them in the same order.
    void ResolveInOrder(uint32_t usedActions);

    std::unique_ptr<LPImage> m_ownImage;
    LPImage* m_image;
    std::map<uint32_t, uint32_t> m_deviceCache;  // device id -> record id
    // The stored devices by the low 32 bits of their ids; made on first use.
    std::optional<std::unordered_map<uint32_t, std::vector<uint32_t>>> m_deviceLowBits;
    std::array<uint32_t, kActionSlots> m_actions{};
    uint32_t m_actionsCreated = 0;  // bit a: action slot a has its record
    int m_badgesCreated = 0;        // the badges the import made so far
};

// The ESPA interface master's import.
class CEspaLocalProcImport : public CImageImport {
public:
    CEspaLocalProcImport(CCache& cache, IImportDevices& devices, IPrompter* prompter,
                         ImportPause pause = SleepPause);
    CEspaLocalProcImport(CCache& cache, EspaLPImage& block, IImportDevices& devices, IPrompter* prompter,
                         ImportPause pause = SleepPause);

    bool ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                     IImportProgress* window);

    // Maps the device key (and the full device id) of every master, every RF reader master,
    // this master and their slaves to its record.
    void BuildDeviceKeyMap();
    // Writes "Devices" of a rule from its source word.
    void SetTargetDevices(uint32_t target, uint32_t masterId, uint32_t recordId);
    void SetTimeZones(uint16_t mask, uint32_t recordId);
    // The LF master (by its "LFId") or standalone LF device (by its "Neuron") whose LF id the
    // builder writes as lfId; 0 when none.
    uint32_t FindLFRecord(uint32_t lfId);
    // The device-key table's record of a device key; 0 when none.
    uint32_t FindByKey(uint32_t key) const;
    // A group member's record: by its full device id, else by its low 24 bits as a key.
    uint32_t FindMember(uint32_t deviceId) const;

    const EspaLPImage& Image() const { return *m_image; }

private:
    bool Prepare(bool importRules) override;
    std::string CheckImage() const override;
    std::string CheckHolders(bool importRules, bool importBadges) override;
    RulesPlan PlanRules(bool withBadges) override;
    void ImportBadges(int importBadgeNames) override;
    int RuleCount() const override;
    void ImportRules() override;
    void ImportPagers(const std::map<int, uint32_t>& ruleMap);
    // The refusal of a rule whose source device, group members, inputs or LF id the store does
    // not hold (the import would drop them, and the next build name the interface itself).
    std::string CheckStoreReferences();
    uint32_t ResolveGroup(uint32_t groupMask);

    std::unique_ptr<EspaLPImage> m_ownImage;
    EspaLPImage* m_image;
    bool m_renameNames = false;                     // the badge names choice: pagers are renamed too
    std::unordered_map<uint32_t, uint32_t> m_keys;  // device key -> record id
    std::unordered_map<uint32_t, uint32_t> m_ids;   // device id -> record id
};

}  // namespace Ravik2
