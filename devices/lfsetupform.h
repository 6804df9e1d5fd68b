#pragma once
// The LF set-up dialog without Qt: a standalone LF device's name and its two-digit LF id with
// the eight DIP switches it stands for, and the checks of OK. The caller fills and takes the
// texts; the dialog touches no record.
#include <string>

#include "core/form.h"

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
    // An empty name, then an empty id, then an id the devices and images reserve (0x00, 0x13,
    // 0x35, 0x4B, 0x4D, 0x5C, 0x7F, 0xB8, 0xD5, 0xDC, 0xFE, 0xFF).
    Forms::Refusal Check(const LFSetupRow& row) const;
};

}  // namespace Devices
