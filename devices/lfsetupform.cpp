#include "devices/lfsetupform.h"

#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"
#include "devices/devicelistform.h"
#include "devices/devicestext.h"
#include "image/import.h"

namespace Devices {

std::string LFSetupFieldText(const std::string& callerId) {
    return callerId.size() == 1 ? "0" + callerId : callerId;
}

std::string CleanLFId(const std::string& field) {
    std::string id = field;
    if (id.size() >= 2 && id[0] == '_' && id[1] != '_') id[0] = '0';
    std::erase(id, '_');
    return id;
}

std::string LFSetupDipSwitch(const std::string& field) {
    const uint64_t value = Ravik2::HexToUInt64(CleanLFId(field));
    std::string text;
    for (int bit = 7; bit >= 0; --bit) text += (value >> bit) & 1 ? '1' : '0';
    return text;
}

LFSetupRow CLFSetupForm::Load(uint32_t id) const {
    LFSetupRow row;
    std::string neuron;
    m_store.GetStdString(id, Ravik2::Key::Name, row.name);
    m_store.GetStdString(id, Ravik2::Key::Neuron, neuron);
    row.id = Ravik2::StripLeadingZeros(neuron);
    return row;
}

Forms::Refusal CLFSetupForm::Check(uint32_t id, const LFSetupRow& row) const {
    // A name of blanks only is refused as an empty one.
    if (row.name.find_first_not_of(" \t") == std::string::npos)
        return Forms::RefusalOf(IDS_LF_NAME_EMPTY, kLFSetupName);
    const std::string lfId = CleanLFId(row.id);
    if (lfId.empty()) {
        Forms::Refusal refusal = Forms::RefusalOf(IDS_LF_ID_EMPTY, kLFSetupId);
        refusal.kind = Forms::Kind::Empty;
        return refusal;
    }
    const uint64_t value = Ravik2::HexToUInt64(lfId);
    if (value > 255 || Ravik2::IsReservedLFId(static_cast<uint32_t>(value)))
        return Forms::RefusalOf(IDS_LF_ID_INVALID, kLFSetupId);
    // An id another record holds (a pager number, a badge) would build into rules for LF id 0.
    return CheckLFNeuron(m_store, id, lfId);
}

bool CLFSetupForm::Save(uint32_t id, const LFSetupRow& row, const Forms::Ask&, Forms::Refusal& refusal,
                        uint32_t& saved) {
    saved = 0;
    refusal = Check(id, row);
    if (refusal) return false;
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CLFSetupForm::Save")) {
        refusal = Forms::StoreBusy();
        return false;
    }
    if (id == 0) id = m_store.CreateRecord(Ravik2::RecordType::Lf);
    if (id == 0) {
        refusal = Forms::StoreBusy();
        return false;
    }
    m_store.SetString(id, Ravik2::Key::Name, row.name);
    m_store.SetString(id, Ravik2::Key::Neuron, CleanLFId(row.id));
    saved = id;
    return true;
}

}  // namespace Devices
