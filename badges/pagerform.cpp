#include "badges/pagerform.h"

#include "badges/badgestext.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Badges {

namespace {

// The largest number the dialog holds (ten digits); a stored one above it shows as 0.
constexpr uint64_t kLargestShown = 9999999999;

}  // namespace

using PagerForm::kMaxNumber;
using PagerForm::kNumber;
using PagerForm::Row;

Row CPagerForm::Load(uint32_t pager) const {
    Row row;
    row.name = Ravik2::Text(m_store, pager, Ravik2::Key::Name);
    const std::string neuron = Ravik2::Text(m_store, pager, Ravik2::Key::Neuron);
    row.number = Ravik2::StripLeadingZeros(neuron, true);
    uint64_t value = 0;
    // Not a number the dialog can hold.
    if (Ravik2::ParseDecimal(row.number, 0, kLargestShown, value, {}) != Ravik2::ParseError::None)
        row.number.assign(1, '0');  // not `= "0"`: GCC 12 takes that for an overflowing copy
    return row;
}

Forms::Refusal CPagerForm::Check(const Row& row) const {
    uint64_t value = 0;
    switch (Ravik2::ParseDecimal(row.number, 0, kMaxNumber, value, {})) {
        case Ravik2::ParseError::None:
            return {};
        case Ravik2::ParseError::OutOfRange:
            return Forms::RefusalOf(IDS_PAGER_NUMBER_RANGE, kNumber);
        default:
            return Forms::RefusalOf(IDS_PAGER_NUMBER_NOT_NUMBER, kNumber);
    }
}

bool CPagerForm::Save(uint32_t pager, const Row& row, const Forms::Ask&, Forms::Refusal& refusal,
                      uint32_t& saved) {
    saved = 0;
    refusal = Check(row);
    if (refusal) return false;
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CPagerForm::Save")) {
        refusal = Forms::StoreBusy();
        return false;
    }
    if (pager == 0) {
        pager = m_store.CreateRecord(Ravik2::RecordType::Pager);
        if (pager == 0) {
            refusal = Forms::StoreBusy();
            return false;
        }
        const uint32_t all = m_store.GetAllPagersGroup();
        if (all != 0) m_store.AddToGroup(all, pager);
        if (m_group != 0 && m_group != all) m_store.AddToGroup(m_group, pager);
    }
    saved = pager;
    m_store.SetString(pager, Ravik2::Key::Name, row.name);
    uint64_t value = 0;
    Ravik2::ParseDecimal(row.number, 0, kMaxNumber, value, {});
    const std::string number = std::to_string(value);
    if (m_store.SetString(pager, Ravik2::Key::Neuron, number)) return true;
    // The store keeps Neuron texts 12 characters wide; its index finds the holder of that text.
    const std::string padded = std::string(12 - number.size(), '0') + number;
    const uint32_t holder = m_store.FindByNeuron(Ravik2::HexToUInt64(padded));
    refusal = {IDS_PAGER_NUMBER_HELD,
               FormatResourceString(IDS_PAGER_NUMBER_HELD, {number, Ravik2::Name(m_store, holder)}), kNumber};
    return false;
}

}  // namespace Badges
