/*
 * Turns store records into what the devices page shows and decides which of its commands may run.
 * ReadDeviceRow reads one record into a row and FillOrder gives the ids in list order; a full fill
 * runs the first over the result of the second. The checks return a Refusal, which is empty when
 * the command may go on. Nothing read from the store is kept between calls, so each answer
 * reflects the records as they are at that moment.
 */
#include "devices/devicelistform.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "comm/message.h"
#include "comm/notices.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/nocase.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"
#include "devices/devicestext.h"
#include "image/imagevalues.h"

namespace Devices {
namespace {

namespace Type = Ravik2::RecordType;

std::string StoredText(CCache& store, uint32_t id, const char* key) {
    std::string value;
    store.GetStdString(id, key, value);
    return value;
}

bool IsMasterType(const std::string& type) {
    return type == Type::RfReader || type == Type::Espa;
}

bool IsStandaloneLF(const std::string& type) {
    return Ravik2::store::EqualNoCase(type, Type::Lf);
}

}  // namespace

std::string DeviceIdColumn(const std::string& type, const std::string& neuron) {
    if (IsMasterType(type)) return Ravik2::UInt64ToMac(Ravik2::HexToUInt64(neuron));
    std::string text = Ravik2::StripLeadingZeros(neuron);
    // Pads short ids only: "00001A2B" is stripped to "1A2B" and becomes "001A2B", while a longer
    // id is not cut.
    if (text.size() < 6) text.insert(text.begin(), 6 - text.size(), '0');
    return text;
}

DeviceRow ReadDeviceRow(CCache& store, uint32_t id) {
    DeviceRow row;
    row.id = id;
    row.name = StoredText(store, id, Ravik2::Key::Name);
    row.type = StoredText(store, id, Ravik2::Key::ProgramId);
    row.deviceId = DeviceIdColumn(row.type, StoredText(store, id, Ravik2::Key::Neuron));
    row.typeText = Ravik2::GetDeviceTypeText(row.type);
    store.GetULong(id, Ravik2::Key::MasterId, row.masterId);
    // The order of the cases matters: a master shows its own address and an LF device shows
    // nothing, before the master id is looked at. A master id that names no stored record matches
    // none of the cases and leaves the text empty, which tells it apart from a device with master
    // id 0.
    if (IsMasterType(row.type))
        row.masterIp = StoredText(store, id, Ravik2::Key::IpAdress);
    else if (row.type == Type::Lf)
        row.masterIp.clear();
    else if (row.masterId == 0)
        row.masterIp = GetResourceString(IDS_NO_MASTER);
    else if (store.Exists(row.masterId))
        row.masterIp = StoredText(store, row.masterId, Ravik2::Key::IpAdress);
    return row;
}

std::vector<uint32_t> FillOrder(CCache& store) {
    std::vector<uint32_t> order;
    CDWordArray masters;
    store.GetIdsOfType(Type::RfReader, masters);
    for (const uint32_t master : masters) {
        order.push_back(master);
        CDWordArray slaves;
        store.GetSlaves(master, slaves);
        // The reverse iterators turn slaves stored as 7, 8, 9 into the list order 9, 8, 7.
        order.insert(order.end(), slaves.rbegin(), slaves.rend());
    }
    CDWordArray lf;
    store.GetIdsOfType(Type::Lf, lf);
    order.insert(order.end(), lf.begin(), lf.end());
    // A device already listed (a standalone LF device has no master either) keeps its place.
    std::unordered_set<uint32_t> listed(order.begin(), order.end());
    std::vector<uint32_t> orphans;
    Ravik2::GetOrphanSlaves(store, orphans);
    for (const uint32_t id : orphans)
        if (listed.insert(id).second) order.push_back(id);
    return order;
}

bool IsNetworkDevice(const std::string& type) {
    return type == Type::RfReader || type == Type::IoUnitEth || type == Type::RduEth || type == Type::Espa;
}

int FirstSyncStep(const std::string& type) {
    return static_cast<int>(IsNetworkDevice(type) ? RavikNG::kStepAddress : RavikNG::kStepParametersSent);
}

bool IsParamsReplyOf(CCache& store, uint32_t device, const std::string& text) {
    RavikNG::CKeyValueMessage reply;
    if (!reply.FromText(text)) return false;
    const std::string id = reply.GetString("DeviceId");
    if (id.empty()) return false;
    std::string neuron;
    store.GetNeuron(neuron, device);
    // A neuron that reads as 0 must match nothing; without the test for 0 below, a reply whose id
    // also reads as 0 would pass as this device's answer.
    const uint64_t own = Ravik2::HexToUInt64(neuron);
    return reply.GetString("Type") == "GetParams" && own != 0 && Ravik2::MacToUInt64(id) == own;
}

Forms::Refusal CheckSynchronize(CCache& store, bool busy, const std::vector<uint32_t>& selected,
                                bool synchronizing) {
    // A running firmware transfer warns and an LF device, which cannot be synchronised, is an
    // error; the rest are plain notices.
    const auto refuse = [](int id, Forms::Shown shown = Forms::Shown::Plain) {
        return Forms::RefusalOf(id, -1, shown);
    };
    // The first reason that applies is the one shown, so a running transfer hides any fault in the
    // selection. The test for an empty selection must stay ahead of the calls to front().
    if (busy) return refuse(IDS_FIRMWARE_BUSY, Forms::Shown::Warning);
    if (selected.empty()) return refuse(IDS_SELECT_DEVICE);
    if (selected.size() > 1) return refuse(IDS_SYNC_MULTIPLE);
    if (selected.front() == 0) return refuse(IDS_INVALID_DEVICE);
    if (IsStandaloneLF(StoredText(store, selected.front(), Ravik2::Key::ProgramId)))
        return refuse(IDS_LF_NO_SYNC, Forms::Shown::Error);
    if (synchronizing) return refuse(IDS_STILL_SYNCHRONIZING);
    return {};
}

Forms::Refusal CheckDeviceInfo(const std::vector<uint32_t>& selected) {
    if (selected.size() > 1) return Forms::RefusalOf(IDS_INFO_MULTIPLE, -1, Forms::Shown::Plain);
    return {};
}

Forms::Refusal CheckLFNeuron(CCache& store, uint32_t self, const std::string& lfId) {
    const uint64_t value = Ravik2::HexToUInt64(lfId);
    // Two searches share this variable: the whole value against the stored neurons, then the low
    // byte against the LF units. A later hit replaces an earlier one, so the last match is the
    // record named in the refusal.
    uint32_t other = store.FindByNeuron(value);
    for (const char* type : {Type::LfMaster, Type::LfSlave}) {
        CDWordArray units;
        store.GetIdsOfType(type, units);
        for (const uint32_t unit : units) {
            const std::string held = StoredText(store, unit, Ravik2::Key::LFId);
            // Only the low byte counts here: an id of 1A05 collides with a unit whose LFId is 05.
            // A unit without an LFId is passed over, as its empty text is no id to compare.
            if (!held.empty() && (Ravik2::HexToUInt64(held) & 0xFF) == (value & 0xFF)) other = unit;
        }
    }
    if (other == 0 || other == self) return {};
    return {IDS_DUPLICATE_DEVICE_ID,
            FormatResourceString(IDS_DUPLICATE_DEVICE_ID, {StoredText(store, other, Ravik2::Key::Name)}), -1};
}

bool HasDeviceKey(const std::string& type) {
    return !IsMasterType(type) && !IsStandaloneLF(type);
}

// Walks the stored devices of each type that has a key and stops at the first clash. For example,
// 01ABCDEF and 02ABCDEF both give the key ABCDEF, so the second one is refused and the message
// names the holder and those six digits.
Forms::Refusal CheckDeviceKey(CCache& store, uint32_t self, uint64_t neuron) {
    constexpr uint64_t kKeyBits = 0xFFFFFF;
    for (const char* type : Ravik2::kDeviceTypeNames) {
        if (!HasDeviceKey(type)) continue;
        CDWordArray devices;
        store.GetIdsOfType(type, devices);
        for (const uint32_t other : devices) {
            const uint64_t held = Ravik2::HexToUInt64(StoredText(store, other, Ravik2::Key::Neuron));
            if (other == self || held == neuron || (held & kKeyBits) != (neuron & kKeyBits)) continue;
            // Six digits and the closing zero need 7 of the 8 bytes; the mask keeps the value
            // within 24 bits, so it cannot need more digits.
            char digits[8];
            std::snprintf(digits, sizeof digits, "%06llX",
                          static_cast<unsigned long long>(neuron & kKeyBits));
            return {IDS_DEVICE_KEY_TAKEN,
                    FormatResourceString(IDS_DEVICE_KEY_TAKEN,
                                         {StoredText(store, other, Ravik2::Key::Name), digits}),
                    -1};
        }
    }
    return {};
}

Forms::Refusal CheckAnyDeviceId(uint64_t neuron) {
    // Only the low 32 bits are compared, so digits above them do not save an id from refusal; the
    // message still shows the id with those digits.
    if ((neuron & 0xFFFFFFFFu) != Ravik2::ImageBuild::kAnyDeviceId) return {};
    const std::string id = Ravik2::UInt64ToHex12(neuron);
    return {IDS_DEVICE_ID_ANY, FormatResourceString(IDS_DEVICE_ID_ANY, {id}), -1};
}

MenuState ContextMenuState(CCache& store, const std::vector<uint32_t>& selected, bool onRow) {
    MenuState state;
    // Off a row the selection is not looked at: only Add New Device stays enabled, and its items
    // switch to the type texts.
    if (!onRow) {
        state.command = state.reset = false;
        state.typeTexts = true;
        return state;
    }
    state.addNewDevice = false;
    // Collects the smallest output count of the selection, with -1 meaning that no device has been
    // counted yet. Devices with 4 and 2 outputs give 2, so Output1 and Output2 are enabled, the
    // ones that both devices have.
    int fewest = -1;
    for (const uint32_t id : selected) {
        if (id == 0) continue;
        // A single standalone LF device in the selection turns Command and Reset off for all of
        // it, so the remaining ids need no look.
        if (IsStandaloneLF(StoredText(store, id, Ravik2::Key::ProgramId))) {
            state.command = state.reset = false;
            return state;
        }
        int outputs = 0;
        store.GetInt(id, Ravik2::Key::OutputCount, outputs);
        fewest = fewest < 0 ? outputs : std::min(fewest, outputs);
    }
    // With only ids of 0 selected nothing was counted, and the outputs keep their enabled default.
    if (fewest < 0) return state;
    for (int i = 1; i <= 7; ++i) state.outputs[i - 1] = fewest >= i;
    return state;
}

const std::vector<NewDeviceItem>& NewDeviceItems() {
    static const std::vector<NewDeviceItem> items = {
        {"RF Reader IP", Type::RfReader},    {"RF Reader Bus", Type::RfSlave},
        {"IR Reader Bus", Type::IrReader},   {"LF Primary Bus", Type::LfMaster},
        {"LF Secondary Bus", Type::LfSlave}, {"LF Prox Reader", Type::Proximity},
        {"RDU Unit Bus", Type::Rdu},         {"I/O Unit Bus", Type::IoUnit},
        {"ESPA Device", Type::Espa},         {"Wiegand IF", Type::WiegandIf}};
    return items;
}

void ResetGroups(CCache& store, const std::vector<uint32_t>& selected, std::vector<uint32_t>& busUnits,
                 std::vector<uint32_t>& others) {
    // Ids are appended in the order of the selection, and neither vector is cleared first, so the
    // caller passes empty ones.
    for (const uint32_t id : selected) {
        if (id == 0 || IsStandaloneLF(StoredText(store, id, Ravik2::Key::ProgramId))) continue;
        (store.IsReaderType(id) ? busUnits : others).push_back(id);
    }
}

}  // namespace Devices
