/*
 * Checks what the manual badge dialog and the badge properties collect, and loads and saves the
 * properties. A check returns at the first refusal it meets, which carries the message and the
 * column at fault, or an empty refusal when the row passes. Both forms strip the mask's
 * placeholders before they look at an RFID and share one test of the id. Save runs Check again
 * before its first write, so a refused row changes nothing in the store.
 */
#include "badges/badgeforms.h"

#include <algorithm>
#include <ctime>

#include "badges/badgestext.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "image/layout.h"

namespace Badges {

namespace {

// The two dialogs show their refusals without an icon.
Forms::Refusal Refuse(int id, const std::string& text, int column) {
    return Forms::Refusal{id, text, column, Forms::Shown::Plain};
}

// A typed RFID whose last 8 digits are 0: a master could not tell it from no badge. With
// noneAllowed, 0 itself passes: it stands for "no id".
Forms::Refusal CheckBadgeId(const std::string& rfid, int column, bool noneAllowed) {
    const uint64_t id = Ravik2::HexToUInt64(rfid);
    if (Ravik2::IsBadgeId(id) || (noneAllowed && id == 0)) return {};
    return Refuse(Ravik2::IDS_LOW_BITS_ZERO, Ravik2::NoBadgeIdText(id), column);
}

// An expiry a device's image can hold: its year (local time, as the image packs it) within
// the packed years.
Forms::Refusal CheckExpiry(uint32_t expiry) {
    // The value for "never expires" must leave here, before it is taken for a point in time.
    if (expiry == BadgeProperties::kNoExpiry) return {};
    const std::time_t t = expiry;
    // Zeroed so that the refusal below has a year to print even if the conversion fails. tm_year
    // counts from 1900: 130 stands for 2030.
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr) {
        const int year = local.tm_year + 1900;
        if (year >= Ravik2::kPackedYearFirst && year <= Ravik2::kPackedYearLast) return {};
    }
    return Refuse(IDS_EXPIRY_YEAR_RANGE,
                  FormatResourceString(IDS_EXPIRY_YEAR_RANGE, {std::to_string(local.tm_year + 1900),
                                                               std::to_string(Ravik2::kPackedYearFirst),
                                                               std::to_string(Ravik2::kPackedYearLast)}),
                  BadgeProperties::kExpiry);
}

}  // namespace

// Closes the gaps as well as cutting the end: "12__AB" becomes "12AB". A mask with nothing typed
// gives an empty string, which the manual form refuses and the properties form takes as "leave the
// RFID alone".
std::string WithoutPlaceholders(const std::string& masked) {
    std::string text = masked;
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}

Forms::Refusal CManualBadgeForm::Check(const ManualBadge::Row& row) const {
    using namespace ManualBadge;
    const std::string rfid = WithoutPlaceholders(row.rfid);
    if (rfid.empty()) return Refuse(IDS_MISSING_RFID, GetResourceString(IDS_MISSING_RFID), kRfid);
    // The RFID is judged before the name, so with both at fault only the RFID is reported. Zero is
    // not allowed here, unlike in the properties: a badge added by hand needs an id.
    if (Forms::Refusal refusal = CheckBadgeId(rfid, kRfid, false)) return refusal;
    if (row.name.empty()) return Refuse(IDS_MISSING_NAME, GetResourceString(IDS_MISSING_NAME), kName);
    return {};
}

std::string BadgeProperties::ShownRfid(const std::string& neuron) {
    // Also keeps the subtraction below from wrapping around. "1A2B" gets eight zeros and becomes
    // "00000000" followed by "1A2B"; an empty id becomes twelve zeros, which Check accepts as "no
    // id". A longer id is shown as an empty field, and Save then leaves the stored one as it is.
    if (neuron.size() > 12) return {};
    // All 12 digits, as the list shows them: each digit keeps its place in the field.
    return std::string(12 - neuron.size(), '0') + neuron;
}

BadgeProperties::Row CBadgePropertiesForm::Load(uint32_t badge) const {
    BadgeProperties::Row row;
    row.name = Ravik2::Name(m_store, badge);
    row.rfid = BadgeProperties::ShownRfid(Ravik2::Neuron(m_store, badge));
    // A badge without an "Expiry" value (an older or hand-edited store) never expires, as the
    // image builders read it.
    std::string stored;
    uint32_t expiry = BadgeProperties::kNoExpiry;
    // The text is read first so that an empty value counts as absent; row.expiry is set only when
    // the number can be read too.
    if (m_store.GetStdString(badge, Ravik2::Key::Expiry, stored) && !stored.empty() &&
        m_store.GetULong(badge, Ravik2::Key::Expiry, expiry))
        row.expiry = expiry;
    return row;
}

Forms::Refusal CBadgePropertiesForm::Check(uint32_t badge, const BadgeProperties::Row& row) const {
    // Comes before the RFID tests because an empty RFID ends the check early, and the expiry must
    // be judged in that case too.
    if (Forms::Refusal refusal = CheckExpiry(row.expiry)) return refusal;
    const std::string rfid = WithoutPlaceholders(row.rfid);
    if (rfid.empty()) return {};
    if (Forms::Refusal refusal = CheckBadgeId(rfid, BadgeProperties::kRfid, true)) return refusal;
    const uint64_t id = Ravik2::HexToUInt64(rfid);
    const Ravik2::IdHolder holder = Ravik2::BadgeIdHolder(m_store, id, badge);
    if (!holder) return {};
    // Another badge found by more than its low bits is named in the duplicate message; any other
    // holder, or a match on the low bits only, gets the general text about the holder.
    if (holder.kind == Ravik2::IdHolder::Badge && !holder.lowBitsOnly)
        return Refuse(
            IDS_DUPLICATE_BADGE_NEURON,
            FormatResourceString(IDS_DUPLICATE_BADGE_NEURON, {Ravik2::Name(m_store, holder.record)}),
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
    // An empty RFID skips the write, so the stored id survives. Twelve zeros are not empty and are
    // written.
    if (!rfid.empty() && !m_store.SetString(badge, Ravik2::Key::Neuron, rfid)) {
        refusal = Refuse(IDS_FAIL_SET_RFID, GetResourceString(IDS_FAIL_SET_RFID), BadgeProperties::kRfid);
        return false;
    }
    return true;
}

// Widens the picker's range just enough to include the stored expiry, so that an old or distant
// date can still be shown. With now 1000 and tenYears 5000, a stored 400 gives 400 to 5000 and a
// stored 6000 gives 1000 to 6000; kNoExpiry leaves the range alone.
BadgeProperties::Range BadgeProperties::PickerRange(int64_t now, int64_t tenYears, uint32_t stored) {
    Range range{now, tenYears};
    if (stored != kNoExpiry) {
        range.first = std::min<int64_t>(range.first, stored);
        range.last = std::max<int64_t>(range.last, stored);
    }
    return range;
}

}  // namespace Badges
