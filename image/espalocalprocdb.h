#pragma once
// Builds the local-processing image of an ESPA paging interface from the configuration store
// and saves it as "ESPALocalProc.bin" in the folder "Image" beside the program.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/espalayout.h"
#include "image/imagecommon.h"
#include "image/importui.h"

class CCache;

namespace Ravik2 {
class CEspaLocalProcImport;
}

class CEspaLocalProcDB {
public:
    // Builds from the given store.
    explicit CEspaLocalProcDB(CCache& cache);
    // Builds from and imports into the given store; an import takes the master's image from
    // devices (the device manager) and shows its failures through prompter.
    CEspaLocalProcDB(CCache& cache, Ravik2::IImportDevices& devices, Ravik2::IPrompter* prompter,
                     Ravik2::ImportPause pause = Ravik2::SleepPause);
    virtual ~CEspaLocalProcDB();
    CEspaLocalProcDB(const CEspaLocalProcDB&) = delete;
    CEspaLocalProcDB& operator=(const CEspaLocalProcDB&) = delete;

    // Builds the image of the ESPA master and saves it. Returns the file's full path, or the
    // empty text with a non-empty error text on any failure (nothing is saved then).
    std::string BuildImage(uint32_t masterId, std::string& errorText);
    // Builds the image of the master into this object's block without saving it; false, with
    // the error text, on any failure.
    bool Build(uint32_t masterId, std::string& errorText);

    // The folder the image is saved in; empty (the default) means "Image" beside the program.
    void SetImageFolder(const std::string& folder) { m_folder = folder; }
    // The year whose dates the holiday bitmap holds; 0 (the default) is the current year.
    void SetHolidayYear(int year) { m_holidayYear = year; }

    const Ravik2::EspaLPImage& GetImage() const { return *m_image; }

    // The event texts of the rule table (the same as the free functions).
    static std::string GetEventName(int code);
    static std::string GetEventDataName(int code, int value);
    static void GetEventDataValues(int code, std::vector<std::string>& values);

    // Device key of a record (last 6 hexadecimal digits of its "Neuron"); 0 for id 0.
    uint32_t GetDeviceKey(uint32_t recordId);
    // Maps the device key of every master and slave to its record id (a later device with
    // the same key replaces the earlier one).
    void BuildDeviceKeyMap();
    const std::map<uint32_t, uint32_t>& GetDeviceKeyMap() const { return m_deviceKeys; }

    // Record writers; each refuses (-1 or false) rather than write past its table.
    // The refusal of a holiday no year can hold (nothing more marked), else "".
    std::string WriteHolidays();
    int FindFreeTimeZone() const;
    int AddTimeZone(uint32_t start, uint32_t end, uint8_t days, uint8_t holidayTypes);
    int AddPager(uint32_t pagerNumber, uint32_t ruleMask, uint16_t timeZoneMask);
    int FindFreeTrigger() const;
    int AddTrigger(uint8_t event, bool isGroup, uint8_t eventData, uint32_t source, uint32_t actions,
                   uint16_t timeZoneMask, const std::string& message, uint16_t holdTime);
    uint32_t GetExpirySlot(uint32_t badgeRecordId);
    void SetExpiry(int slot, uint32_t packedTime);
    bool AddBadge(uint32_t badgeId, uint32_t ruleMask, const std::string& name);
    bool AddInput(uint32_t deviceKey, uint32_t ruleMask, uint8_t inputNumber);
    int FindFreeGroupMember() const;
    bool AddGroupMember(uint32_t deviceRecordId, uint32_t groupMask, bool isMaster);
    bool AddDevice(uint32_t deviceRecordId, bool isMaster);
    bool AddInputEntry(uint32_t id, const std::string& inputName, uint8_t inputNumber,
                       const std::string& typeName, uint32_t ownerRecordId);

    // Import of an image read back from an ESPA interface master into this object's store,
    // done by Ravik2::CEspaLocalProcImport (image/import.h) over this object's block.
    // ImportImage is false when there is no image (always so for an object made without a
    // device manager) or it is not valid; the store is then unchanged.
    bool ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                     Ravik2::IImportProgress* window);
    // Creates one-day "Holiday" records for the days of the block's holiday bitmap whose
    // holiday types no stored holiday covers yet; the number created.
    int ReadHolidays();

private:
    struct BuildContext;

    // The writers of BuildImage, one per table, in the order they run after the group bits
    // (ImageBuild::BuildTables); each is false when it refuses the build (with build.errorText set).
    // The device and group member tables.
    bool WriteDevices(BuildContext& build);
    // The time zone table.
    void WriteTimeFrames(BuildContext& build);
    // The trigger table, one rule at a time, collecting the pagers, badges and inputs the rules
    // name.
    bool WriteRules(BuildContext& build);
    bool WriteRule(BuildContext& build, uint32_t rule);
    // The source of a rule of any event but LF (whose source ImageBuild::LfRuleSource gives).
    Ravik2::ImageBuild::BuildStep DeviceRuleSource(BuildContext& build, uint32_t rule,
                                                   Ravik2::ImageBuild::RuleSource& from);
    // The time-zone mask of a rule; false (refused) when it names a time frame without a slot.
    bool ZoneMaskOf(BuildContext& build, uint32_t rule, uint16_t& mask);
    // The badge and expiry tables.
    bool WriteBadges(BuildContext& build);
    // The input and input entry tables.
    bool WriteInputs(BuildContext& build);
    // The pager table.
    bool WritePagers(BuildContext& build);

    CCache& m_cache;
    std::unique_ptr<Ravik2::EspaLPImage> m_image;
    std::unique_ptr<Ravik2::CEspaLocalProcImport> m_import;
    int m_pagerCount = 0;
    int m_badgeCount = 0;
    int m_inputCount = 0;
    Ravik2::ImageBuild::CExpiryTable m_expiries;
    std::map<uint32_t, uint32_t> m_deviceKeys;
    std::string m_folder;
    int m_holidayYear = 0;
    uint32_t m_masterId = 0;
};
