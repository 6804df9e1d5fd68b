#include "devices/scanform.h"

#include <algorithm>

#include "core/cache.h"
#include "core/hextext.h"
#include "core/nocase.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"
#include "devices/devicelistform.h"
#include "devices/devicestext.h"

namespace Devices {
namespace {

namespace Type = Ravik2::RecordType;
using Ravik2::store::EqualNoCase;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && EqualNoCase(std::string_view(text).substr(0, start.size()), start);
}

template <size_t N>
std::string Field(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

std::string StoreText(CCache& store, uint32_t id, const char* key) {
    std::string value;
    store.GetStdString(id, key, value);
    return value;
}

}  // namespace

bool IsScanMaster(const std::string& type) {
    return EqualNoCase(type, Type::RfReader) || EqualNoCase(type, Type::Espa);
}

void CScanForm::SetTypeFilter(const std::string& type, bool active) {
    m_typeFilter = type;
    m_filterActive = active;
}

bool CScanForm::ReaderFilterLayout() const {
    return m_filterActive && EqualNoCase(m_typeFilter, Type::RfReader);
}

void CScanForm::Clear() {
    m_rows.clear();
    m_listed.clear();
}

std::string CScanForm::ListedKey(const RavikNG::DeviceScanResult& reply, bool master) {
    return Upper(RowDeviceId(Field(reply.DeviceId), master));
}

std::string CScanForm::RowDeviceId(const std::string& id, bool master) {
    // A master as it answered; another device by the last six digits of its id's number.
    return master ? id : Ravik2::UInt64ToHex12(Ravik2::MacToUInt64(id)).substr(6);
}

bool CScanForm::IsKnown(uint32_t record, const std::string& version) const {
    return record != 0 && version.find("IAP") == std::string::npos && m_store.IsDeviceRecord(record);
}

bool CScanForm::Report(const RavikNG::DeviceScanResult& reply) {
    const std::string type = Field(reply.DeviceType);
    const bool master = IsScanMaster(type);
    const std::string key = ListedKey(reply, master);
    if (!m_store.IsDeviceType(type) || m_listed.count(key)) return false;
    const std::string id = Field(reply.DeviceId), version = Field(reply.SoftwareVersion);
    const uint32_t record = m_store.FindByNeuron(Ravik2::MacToUInt64(id));
    const bool known = IsKnown(record, version);
    if (!m_showAll && known) return false;
    if (m_filterActive && !EqualNoCase(type, m_typeFilter)) return false;
    ScanRow row;
    row.type = type;
    row.deviceId = RowDeviceId(id, master);
    row.reportedId = id;
    if (master) {
        row.address = Field(reply.DeviceIP);
    } else {
        row.masterMac = Field(reply.HostMAC);
        const uint32_t owner = m_store.FindByNeuron(Ravik2::MacToUInt64(row.masterMac));
        if (owner == 0) {
            row.comment = GetResourceString(IDS_UNKNOWN_MASTER);
            row.address = Field(reply.DeviceIP);
        } else {
            row.address = StoreText(m_store, owner, Ravik2::Key::IpAdress);
        }
    }
    row.programText = Ravik2::GetDeviceTypeText(type);
    row.version = version;
    if (master && version.find("IAP") != std::string::npos)
        row.comment = GetResourceString(IDS_OFFLINE);
    else if (master && reply.ForeignServer)
        row.comment = GetResourceString(IDS_REGISTERED);
    if (known) row.comment = GetResourceString(IDS_DEFINED);
    if (EqualNoCase(type, Type::RfReader) && reply.LocalProc != 0)
        row.comment += row.comment.empty() ? "LC" : "\\LC";
    // A reply no device can be (a broadcast, network or zero address, an id of all ones) is
    // listed with the reason, and cannot be added.
    row.refusal = Field(reply.Refusal);
    if (!row.refusal.empty()) row.comment = row.refusal;
    m_listed.insert(key);
    m_rows.push_back(std::move(row));
    return true;
}

ScanColours CScanForm::Colours(const ScanRow& row) {
    if (!row.refusal.empty() || EqualNoCase(row.programText, "Slave BOOT") ||
        EqualNoCase(row.comment, GetResourceString(IDS_OFFLINE)))
        return {kWhite, 0x0000FF};
    if (EqualNoCase(row.comment, GetResourceString(IDS_UNKNOWN_MASTER))) return {kWhite, 0x76A077};
    if (row.comment.find(GetResourceString(IDS_DEFINED)) != std::string::npos ||
        StartsWithNoCase(row.comment, GetResourceString(IDS_REGISTERED)))
        return {kWhite, 0x5A6EBE};
    return {kBlue, kWhite};
}

bool CScanForm::MayCheck(const ScanRow& row, const Forms::Ask& ask, Forms::Refusal& refusal) const {
    refusal = {};
    if (!row.refusal.empty()) {
        refusal = {0, row.refusal, 0, Forms::Shown::Plain};
        return false;
    }
    if (StartsWithNoCase(row.comment, GetResourceString(IDS_REGISTERED)) &&
        !(ask && ask(FormatResourceString(IDS_REGISTERED_ELSEWHERE, {row.deviceId}))))
        return false;
    const uint64_t neuron = Ravik2::MacToUInt64(row.reportedId);
    if (refusal = CheckAnyDeviceId(neuron); refusal) {
        refusal.column = 0;
        refusal.shown = Forms::Shown::Plain;
        return false;
    }
    if (const uint32_t record = m_store.FindByNeuron(neuron)) {
        refusal = {
            IDS_DUPLICATE_DEVICE_ID,
            FormatResourceString(IDS_DUPLICATE_DEVICE_ID, {StoreText(m_store, record, Ravik2::Key::Name)}), 0,
            Forms::Shown::Plain};
        return false;
    }
    if (!IsScanMaster(row.type)) {
        refusal = CheckDeviceKey(m_store, 0, neuron);
        if (refusal) {
            refusal.column = 0;
            refusal.shown = Forms::Shown::Plain;
            return false;
        }
    }
    if (EqualNoCase(row.programText, "Slave BOOT")) {
        refusal = Forms::RefusalOf(IDS_SLAVE_BOOT, 0, Forms::Shown::Plain);
        return false;
    }
    return true;
}

void CScanForm::SetChecked(size_t row, bool checked) {
    if (row < m_rows.size()) m_rows[row].checked = checked;
}

void CScanForm::SortRows(const std::function<bool(const ScanRow&, const ScanRow&)>& less) {
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
}

std::vector<ScanSelection> CScanForm::Selection() {
    if (m_typeFilter.empty()) {
        SortRows([](const ScanRow& a, const ScanRow& b) {
            const bool readerA = a.type == Type::RfReader, readerB = b.type == Type::RfReader;
            if (readerA != readerB) return readerA;
            return !readerA && a.type > b.type;
        });
    }
    std::vector<ScanSelection> selection;
    for (const ScanRow& row : m_rows)
        if (row.checked)
            selection.push_back(
                {row.reportedId, IsScanMaster(row.type) ? row.address : row.masterMac, row.type});
    return selection;
}

}  // namespace Devices
