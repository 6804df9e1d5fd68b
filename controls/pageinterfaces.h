#pragma once
// What the main sheet and the pages of its slots know of each other. The sheet passes the
// device manager's notices to the pages through the interfaces a page implements; the pages
// reach the sheet through ISheet. The badges, pagers, devices and rules pages live in folders
// that do not see each other, so the rule tables open the badge and pager pages as choosers
// through the factory of their PageContext, which the program fills.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/notices.h"
#include "controls/pagecontext.h"

class CCache;
class CPropertyPage;
namespace RavikNG {
class CReaderManager;
}

// The slots of the main sheet, in page-index order.
enum PageIndex : int {
    kStartPageIndex = 0,
    kBadgesPageIndex = 1,
    kPagersPageIndex = 2,
    kDevicesPageIndex = 3,
    kRulesPageIndex = 4,
    kSettingsPageIndex = 5,
    kPageCount = 6,
};

// A new device chosen on the devices page. Each text ends at its first NUL and is never read
// past its size.
struct NewDeviceRecord {
    char deviceNeuron[32] = {};  // MAC or chip id, hexadecimal with or without ':'
    char masterNeuron[32] = {};  // a slave's master
    char ipAddress[32] = {};     // a new master's address (used only while DHCP is off)
    char deviceType[32] = {};    // the record type ("ProgramId")
    char name[64] = {};          // the typed name; may be empty

    // A field's text up to its first NUL.
    template <size_t N>
    static std::string Text(const char (&field)[N]) {
        return std::string(field, strnlen(field, N));
    }
};

// What the pages ask of the main sheet.
class ISheet {
public:
    virtual ~ISheet() = default;
    // Creates the store records and device object of a new device; returns once the devices and
    // rules pages have been told of the change, so each device is listed before the next.
    virtual void OnAddNewDevice(const NewDeviceRecord& record) = 0;
    // Saves the configuration store to its file at once; false when it could not be written.
    virtual bool SaveDatabase() = 0;
};

// A device record got (change 0) or lost (change 1) its device object. The devices, rules and
// badges pages hear of it, in that order.
class IDeviceListPage {
public:
    virtual ~IDeviceListPage() = default;
    virtual void OnDeviceListChanged(uint32_t deviceId, uint32_t change) = 0;
};

// The badges page (slot 1). Every notice payload is valid only during the call.
class IBadgesPage {
public:
    virtual ~IBadgesPage() = default;
    // A badge heard by a reader: shown, or enrolled while automatic enrolment is on.
    virtual void AddHeardBadge(const RavikNG::BadgeEvent& event) = 0;
    // Empties the page's badge list (the program is closing).
    virtual void ClearBadges() = 0;
};

// The devices page (slot 3).
class IDevicesPage {
public:
    virtual ~IDevicesPage() = default;
    virtual void OnDeviceReply(const std::string& text) = 0;
    virtual void ForwardScanResult(const RavikNG::DeviceScanResult& result) = 0;
    virtual void OnOperationResult(uint32_t deviceId, const RavikNG::StepResult& result) = 0;
};

// The rules page (slot 4).
class IRulesPage {
public:
    virtual ~IRulesPage() = default;
    // A badge heard by a reader (the rule editor shows it in the row being edited).
    virtual void UpdateListItem(const RavikNG::BadgeEvent& event) = 0;
    // A step of a device ended (the "Download LP" result).
    virtual void OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result) = 0;
    // Stores and checks the rows of the current master; false when a row was refused.
    virtual bool SaveMasterRules(int flags) = 0;
};

// A page that also serves as a chooser inside a CContainer: in choosing mode it shows the
// records to pick, and the chosen record ids go in before and come out after the dialog.
class IChooserPage {
public:
    virtual ~IChooserPage() = default;
    virtual void SetChoosing(bool choosing) = 0;
    virtual void SetChosen(const std::vector<uint32_t>& ids) = 0;
    virtual std::vector<uint32_t> GetChosen() const = 0;
};
