#pragma once
// Builds the local-processing image of an RF reader master from the configuration store and
// saves it as "LocalProc.bin" in the folder "Image" beside the program.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "image/imagecommon.h"
#include "image/importui.h"
#include "image/layout.h"

class CCache;

namespace Ravik2 {
class CLocalProcImport;
}

class CLocalProcDB {
public:
    // Builds from the given store.
    explicit CLocalProcDB(CCache& cache);
    // Builds from and imports into the given store; an import takes the master's image from
    // devices (the device manager) and shows its failures through prompter.
    CLocalProcDB(CCache& cache, Ravik2::IImportDevices& devices, Ravik2::IPrompter* prompter,
                 Ravik2::ImportPause pause = Ravik2::SleepPause);
    ~CLocalProcDB();
    CLocalProcDB(const CLocalProcDB&) = delete;
    CLocalProcDB& operator=(const CLocalProcDB&) = delete;

    // Builds the image of the master and saves it. Returns the file's full path, or the empty
    // text with a non-empty error text on any failure (nothing is saved then). One object
    // serves one build.
    std::string BuildImage(uint32_t masterId, std::string& errorText);
    // Builds the image of the master into this object's block without saving it; false, with
    // the error text, on any failure.
    bool Build(uint32_t masterId, std::string& errorText);

    // The folder the image is saved in; empty (the default) means "Image" beside the program.
    void SetImageFolder(const std::string& folder) { m_folder = folder; }
    // The year whose dates the holiday bitmap holds; 0 (the default) is the current year.
    void SetHolidayYear(int year) { m_holidayYear = year; }

    const Ravik2::LPImage& GetImage() const { return *m_image; }

    // Record writers; each refuses (-1 or false) rather than write past its table.
    // The refusal of a holiday no year can hold (nothing more marked), else "".
    std::string WriteHolidays();
    void SetExpiry(int slot, uint32_t packedTime);
    uint32_t GetExpirySlot(uint32_t badgeRecordId);
    int FindFreeTimeZone() const;
    int AddTimeZone(uint32_t start, uint32_t end, uint8_t days, uint8_t holidayTypes);
    int AddAction(uint32_t target, bool isGroup, bool byLocation, uint8_t port, uint8_t action,
                  uint32_t durationMs, uint16_t timeZoneMask);
    int FindFreeTrigger() const;
    int AddTrigger(uint8_t event, bool isGroup, uint8_t eventData, uint32_t source, uint32_t actionsMask,
                   uint16_t timeZoneMask, const std::string& message, uint16_t holdTime);
    bool AddBadge(uint32_t badgeId, uint32_t triggerMask, const std::string& name, uint32_t expirySlot);
    bool AddGroupMember(uint32_t deviceRecordId, uint32_t groupMask, bool isMaster);
    bool AddDevice(uint32_t deviceRecordId, bool isMaster);
    bool AddInput(uint32_t deviceId, uint32_t triggerMask, uint8_t inputNumber);
    bool AddInputEntry(uint32_t deviceId, const std::string& inputName, uint8_t inputNumber,
                       const std::string& typeName, uint32_t ownerRecordId);
    // Turns the target of every Rule action (its record id while building) into the mask of
    // the trigger slots of the rules its "Devices" list names.
    void ResolveRuleActionTargets(const std::map<uint32_t, int>& triggerSlots);

    // Import of an image read back from an RF reader master into this object's store, done by
    // Ravik2::CLocalProcImport (image/import.h) over this object's block. ImportImage is false
    // when there is no image (always so for an object made without a device manager) or it is
    // not valid; the store is then unchanged.
    bool ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                     Ravik2::IImportProgress* window);
    // Creates one-day "Holiday" records for the days of the block's holiday bitmap whose
    // holiday types no stored holiday covers yet; the number created.
    int ReadHolidays();
    // Turns the rule masks of the master's Rule actions into the ids of the imported rules of
    // the slots (slot -> rule id).
    void ImportRuleActionTargets(uint32_t masterId, const std::map<int, uint32_t>& ruleMap);

private:
    struct BuildContext;

    // The writers of BuildImage, one per table, in the order they run after the group bits
    // (ImageBuild::BuildTables); each is false when it refuses the build (with build.errorText set).
    // The device and group member tables.
    bool WriteDevices(BuildContext& build);
    // The time zone table.
    void WriteTimeFrames(BuildContext& build);
    // The action table, one action at a time.
    bool WriteActions(BuildContext& build);
    bool WriteAction(BuildContext& build, uint32_t action);
    // The trigger table, one rule at a time, collecting the badges and inputs the rules name.
    bool WriteRules(BuildContext& build);
    bool WriteRule(BuildContext& build, uint32_t rule);
    // The source of a rule of any event but LF (whose source ImageBuild::LfRuleSource gives).
    Ravik2::ImageBuild::BuildStep DeviceRuleSource(BuildContext& build, uint32_t rule,
                                                   Ravik2::ImageBuild::RuleSource& from);
    // The badge and expiry tables.
    bool WriteBadges(BuildContext& build);
    // The input and input entry tables.
    bool WriteInputs(BuildContext& build);

    // The time-zone mask of a rule or action; false (refused) when it names a time frame without
    // a slot: the mask would run it at times the frame does not allow.
    bool ZoneMaskOf(BuildContext& build, uint32_t id, uint16_t& mask);
    // The image's name of a device or device group other than the master that an action or a
    // rule (`user`) names: a device's id, or a group's bit with isGroup set. Refused when the
    // record is gone, is not this master's, or the image cannot name it.
    Ravik2::ImageBuild::BuildStep DeviceTarget(BuildContext& build, uint32_t user, bool isAction,
                                               uint32_t device, uint32_t& target, bool& isGroup);

    CCache& m_cache;
    std::unique_ptr<Ravik2::LPImage> m_image;
    std::unique_ptr<Ravik2::CLocalProcImport> m_import;
    int m_actionCount = 0;
    int m_badgeCount = 0;
    int m_inputCount = 0;
    Ravik2::ImageBuild::CExpiryTable m_expiries;
    std::string m_folder;
    int m_holidayYear = 0;
    uint32_t m_masterId = 0;
};
