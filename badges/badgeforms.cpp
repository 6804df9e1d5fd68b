#include "badges/badgeforms.h"

#include <algorithm>

#include "badges/badgestext.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/utils.h"

namespace Badges {

namespace {

// The two dialogs show their refusals without an icon.
Forms::Refusal Refuse(int id, const std::string& text, int column) {
    return Forms::Refusal{id, text, column, Forms::Shown::Plain};
}

}  // namespace

std::string WithoutPlaceholders(const std::string& masked) {
    std::string text = masked;
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}

Forms::Refusal CManualBadgeForm::Check(const ManualBadge::Row& row) const {
    using namespace ManualBadge;
    if (WithoutPlaceholders(row.rfid).empty())
        return Refuse(IDS_MISSING_RFID, GetResourceString(IDS_MISSING_RFID), kRfid);
    if (row.name.empty()) return Refuse(IDS_MISSING_NAME, GetResourceString(IDS_MISSING_NAME), kName);
    return {};
}

std::string BadgeProperties::ShownRfid(const std::string& neuron) {
    if (neuron.size() > 12) return {};
    std::string digits = Ravik2::StripLeadingZeros(neuron);
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
    return digits;
}

BadgeProperties::Row CBadgePropertiesForm::Load(uint32_t badge) const {
    BadgeProperties::Row row;
    row.name = Ravik2::Name(m_store, badge);
    row.rfid = BadgeProperties::ShownRfid(Ravik2::Neuron(m_store, badge));
    uint32_t expiry = BadgeProperties::kNoExpiry;
    if (m_store.GetULong(badge, Ravik2::Key::Expiry, expiry)) row.expiry = expiry;
    return row;
}

Forms::Refusal CBadgePropertiesForm::Check(uint32_t badge, const BadgeProperties::Row& row) const {
    const std::string rfid = WithoutPlaceholders(row.rfid);
    if (rfid.empty()) return {};
    const uint64_t id = Ravik2::HexToUInt64(rfid);
    const Ravik2::IdHolder holder = Ravik2::BadgeIdHolder(m_store, id, badge);
    if (!holder) return {};
    if (holder.kind == Ravik2::IdHolder::Badge && !holder.lowBitsOnly)
        return Refuse(IDS_DUPLICATE_NEURON,
                      FormatResourceString(IDS_DUPLICATE_NEURON, {Ravik2::Name(m_store, holder.record)}),
                      BadgeProperties::kRfid);
    return Refuse(Ravik2::IDS_ID_HELD, Ravik2::HolderText(m_store, holder, id), BadgeProperties::kRfid);
}

bool CBadgePropertiesForm::Save(uint32_t badge, const BadgeProperties::Row& row, const Forms::Ask&,
                                Forms::Refusal& refusal) {
    refusal = Check(badge, row);
    if (refusal) return false;
    m_store.SetString(badge, Ravik2::Key::Name, row.name);
    m_store.SetULong(badge, Ravik2::Key::Expiry, row.expiry);
    const std::string rfid = WithoutPlaceholders(row.rfid);
    if (!rfid.empty() && !m_store.SetString(badge, Ravik2::Key::Neuron, rfid)) {
        refusal = Refuse(IDS_FAIL_SET_RFID, GetResourceString(IDS_FAIL_SET_RFID), BadgeProperties::kRfid);
        return false;
    }
    return true;
}

BadgeProperties::Range BadgeProperties::PickerRange(int64_t now, int64_t tenYears, uint32_t stored) {
    Range range{now, tenYears};
    if (stored != kNoExpiry) {
        range.first = std::min<int64_t>(range.first, stored);
        range.last = std::max<int64_t>(range.last, stored);
    }
    return range;
}

}  // namespace Badges
