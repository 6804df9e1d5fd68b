#pragma once
// The LF parameters dialog without Qt: an LF master's LF id with its ten DIP switches and its
// transmission range as shown, and its Wiegand output (on or off, bit length, facility code),
// which OK hands back and the properties dialog stores.
#include <cstdint>
#include <string>

#include "core/form.h"

class CCache;

namespace Devices {

struct LFParamsRow {
    std::string lfId;       // the LF id field ("" when none is stored or it is too long)
    std::string dipSwitch;  // ten '1'/'0', bit 9 first; empty for an illegal id
    int rangeText = 0;      // text id of the transmission range
    int openingNotice = 0;  // text id of the message shown on opening (0: none)
    bool wiegand = false;
    int bitLength = -1;        // selection of the bit length list (one item), -1 none
    std::string facilityCode;  // the "HH" field's text ('_' in empty places)
};

// The facility code OK hands back: the field without '_', "0" when that leaves nothing.
std::string FacilityCodeResult(const std::string& field);

class CExtLFPropForm {
public:
    explicit CExtLFPropForm(CCache& store) : m_store(store) {}

    LFParamsRow Load(uint32_t id) const;
    // Ticking Wiegand selects the one bit length and sets the facility code to "00".
    static void TickWiegand(LFParamsRow& row);
    // Nothing is refused on OK.
    Forms::Refusal Check(const LFParamsRow&) const { return {}; }
    // "Wiegand", "WigandBitLength" and "FacilityCode", in this order.
    bool Save(uint32_t id, const LFParamsRow& row, const Forms::Ask& ask, Forms::Refusal& refusal) const;

private:
    CCache& m_store;
};

}  // namespace Devices
