/*
 * Converts a device's stored LF and Wiegand values into the fields of a dialog row and writes the
 * Wiegand part back. Load pads and checks the stored texts; Save stores the flag, the bit length
 * and the cleaned facility code, but not the LF id or the range.
 */
#include "devices/lfparamsform.h"

#include "core/cache.h"
#include "core/hextext.h"
#include "core/records.h"
#include "devices/devicestext.h"

namespace Devices {
namespace {

// The largest value ten switches can show: hexadecimal 3FF, ten bits set.
constexpr uint64_t kLargestLFId = 1023;

// The LF id rule: a lone digit after a blank place counts as "0" and the digit, blank places
// are dropped, nothing at all reads 0.
uint64_t LFIdValue(const std::string& field) {
    std::string copy = field;
    // "_5" becomes "05" and reads 5, "1_" loses its blank and reads 1, and "__" ends up as 0. The
    // digits are hexadecimal.
    if (copy.size() == 2 && copy[0] == '_' && copy[1] != '_') copy[0] = '0';
    std::erase(copy, '_');
    if (copy.empty()) copy.assign(1, '0');  // not `= "0"`: GCC 12 takes that for an overflowing copy
    return Ravik2::HexToUInt64(copy);
}

std::string SwitchBits(uint64_t value, int bits) {
    std::string text;
    // Highest bit first: 5 in ten bits gives "0000000101".
    for (int bit = bits - 1; bit >= 0; --bit) text += (value >> bit) & 1 ? '1' : '0';
    return text;
}

bool IsHexText(const std::string& text) {
    // An empty text passes, so callers that need a digit must test for it.
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

std::string FacilityCodeResult(const std::string& field) {
    std::string code = field;
    std::erase(code, '_');
    return code.empty() ? "0" : code;
}

LFParamsRow CExtLFPropForm::Load(uint32_t id) const {
    LFParamsRow row;
    std::string stored;
    m_store.GetStdString(id, Ravik2::Key::LFId, stored);
    std::string padded;
    // "A" becomes "00A"; an empty id is not padded, and the row's default is judged instead.
    if (!stored.empty() && stored.size() < 3) padded.assign(3 - stored.size(), '0');
    padded += stored;
    // The field keeps three digits; a longer stored id is still judged by its value.
    if (padded.size() <= 3 && IsHexText(padded)) row.lfId = padded;
    const uint64_t value = LFIdValue(padded.empty() ? row.lfId : padded);
    if (value <= kLargestLFId)
        row.dipSwitch = SwitchBits(value, 10);
    else
        row.openingNotice = IDS_ILLEGAL_LF_ID;
    int sensitivity = 0;
    m_store.GetInt(id, Ravik2::Key::Sensitivity, sensitivity);
    // Sensitivities 1 to 4 rely on four consecutive text ids starting at IDS_RANGE_MINIMUM.
    row.rangeText = sensitivity >= 1 && sensitivity <= 4 ? IDS_RANGE_MINIMUM + sensitivity - 1 : IDS_RANGE_NA;
    int wiegand = 0;
    m_store.GetInt(id, Ravik2::Key::Wiegand, wiegand);
    row.wiegand = wiegand != 0;
    if (row.wiegand) {
        int bitLength = -1;
        m_store.GetInt(id, Ravik2::Key::WigandBitLength, bitLength);
        // Only a stored 0 is kept; a missing or other value becomes -1.
        row.bitLength = bitLength == 0 ? 0 : -1;
        std::string code;
        m_store.GetStdString(id, Ravik2::Key::FacilityCode, code);
        if (code.size() == 1) code = std::string(1, '0').append(code);
        if (code.size() <= 2 && IsHexText(code)) row.facilityCode = code;
    }
    return row;
}

// Changes only the row; the store is untouched until Save.
void CExtLFPropForm::TickWiegand(LFParamsRow& row) {
    row.wiegand = true;
    row.bitLength = 0;
    row.facilityCode = "00";
}

bool CExtLFPropForm::Save(uint32_t id, const LFParamsRow& row, const Forms::Ask&,
                          Forms::Refusal& refusal) const {
    refusal = Check(row);
    // The first failed write stops the rest, and values already written stay.
    return m_store.SetInt(id, Ravik2::Key::Wiegand, row.wiegand ? 1 : 0) &&
           m_store.SetInt(id, Ravik2::Key::WigandBitLength, row.bitLength) &&
           m_store.SetString(id, Ravik2::Key::FacilityCode, FacilityCodeResult(row.facilityCode));
}

}  // namespace Devices
