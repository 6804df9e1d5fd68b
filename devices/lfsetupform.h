#pragma once
// The LF set-up dialog without Qt: a standalone LF device's name and its two-digit LF id with
// the eight DIP switches it stands for, the checks of OK, and loading and saving the device's
// record. The dialog itself touches no record: its caller loads and saves through this form.
#include <cstdint>
#include <string>

#include "core/form.h"

class CCache;

namespace Devices {

struct LFSetupRow {
    std::string name;  // Windows-1252
    std::string id;    // the "HH" field's text, '_' in empty places
};

enum LFSetupField { kLFSetupName = 1, kLFSetupId = 2 };

// The caller's id shown in the field: one digit gets a '0' in front.
std::string LFSetupFieldText(const std::string& callerId);
// The id as OK hands it back: a blank first place before a digit becomes '0', blanks dropped.
std::string CleanLFId(const std::string& field);
// The eight DIP switches of the field's id, bit 7 first (an empty id reads 0).
std::string LFSetupDipSwitch(const std::string& field);

class CLFSetupForm {
public:
    explicit CLFSetupForm(CCache& store) : m_store(store) {}

    // The record's "Name", and its "Neuron" without leading zeros (empty for none or all zeros).
    LFSetupRow Load(uint32_t id) const;
    // An empty name, then an empty id, then an id the devices and images reserve (0x00, 0x13,
    // 0x35, 0x4B, 0x4D, 0x5C, 0x7F, 0xB8, 0xD5, 0xDC, 0xFE, 0xFF), then an id a record other
    // than the record id (0: a new one) holds.
    Forms::Refusal Check(uint32_t id, const LFSetupRow& row) const;
    // Checks the row; then writes "Name" and "Neuron" (the id as CleanLFId gives it) to the
    // record, or to a new LF device for id 0. saved: the record written, 0 when refused (a store
    // that cannot make the record refuses with IDS_STORE_BUSY_UNCHANGED).
    bool Save(uint32_t id, const LFSetupRow& row, const Forms::Ask& ask, Forms::Refusal& refusal,
              uint32_t& saved);

private:
    CCache& m_store;
};

}  // namespace Devices
