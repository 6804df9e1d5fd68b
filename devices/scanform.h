#pragma once
// The network scan dialog without Qt: each scan reply classified against the store (listed
// once, new devices only or all, its comment and colours), the checks before a row may be
// checked, and the selection OK hands back.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "comm/notices.h"
#include "core/form.h"

class CCache;

namespace Devices {

struct ScanRow {
    std::string deviceId;     // "Device Id": a slave's shows its last six digits only
    std::string reportedId;   // the id the device reported, whole
    std::string address;      // "Master IP": a master's own, a slave's master's (or its own)
    std::string programText;  // "Program ID": the type's display text
    std::string version;
    std::string masterMac;
    std::string comment;
    std::string type;     // the reply's type name
    std::string refusal;  // why no device can be what the reply reports (shown as its comment)
    bool checked = false;
};

// One device to add: its id as the device reported it (whole, also where the list shows a short
// form), its address (masters) or master's id (others), its type.
struct ScanSelection {
    std::string deviceId;
    std::string address;
    std::string type;
};

// Text and background as 0x00BBGGRR.
struct ScanColours {
    uint32_t text = 0;
    uint32_t background = 0;
};

class CScanForm {
public:
    explicit CScanForm(CCache& store) : m_store(store) {}

    // Unset: only devices the store does not know are listed.
    void SetShowAll(bool all) { m_showAll = all; }
    bool ShowAll() const { return m_showAll; }
    // A type the rows must have while the filter is active (the devices page sets none).
    void SetTypeFilter(const std::string& type, bool active);
    // The filter is active on RF reader masters: the list shows "IP" and no master MAC column.
    bool ReaderFilterLayout() const;
    void Clear();

    // Lists the reply as a new row; false when it is dropped (an unregistered type, a device
    // already listed, a known device while only new ones are listed, another type than the
    // filter's).
    bool Report(const RavikNG::DeviceScanResult& reply);
    const std::vector<ScanRow>& Rows() const { return m_rows; }
    static ScanColours Colours(const ScanRow& row);

    // Whether the row may become checked: a reply no device can be is refused with its reason; a
    // device registered elsewhere asks (No refuses); a
    // device the store holds, a bus device whose id shares its last 24 bits with a stored one's
    // and a booting slave are refused with the refusal's text.
    bool MayCheck(const ScanRow& row, const Forms::Ask& ask, Forms::Refusal& refusal) const;
    void SetChecked(size_t row, bool checked);
    // Reorders the rows (the caller's sort).
    void SortRows(const std::function<bool(const ScanRow&, const ScanRow&)>& less);
    // The checked rows as OK hands them back; without a type filter the rows are first sorted
    // RF readers first, then the other types in descending order, so masters come before
    // the slaves that name them.
    std::vector<ScanSelection> Selection();

private:
    bool IsKnown(uint32_t record, const std::string& version) const;
    // The key a reply is listed under: its row's "Device Id", in capitals, so a device answering
    // again under the same id, however written, is the row already listed.
    static std::string ListedKey(const RavikNG::DeviceScanResult& reply, bool master);
    static std::string RowDeviceId(const std::string& id, bool master);

    CCache& m_store;
    bool m_showAll = false;
    std::string m_typeFilter;
    bool m_filterActive = false;
    std::vector<ScanRow> m_rows;
    std::unordered_set<std::string> m_listed;  // upper-cased "Device Id" texts
};

// Whether a type name is an RF reader or an ESPA master (letter case ignored).
bool IsScanMaster(const std::string& type);

}  // namespace Devices
