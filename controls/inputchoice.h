#pragma once
// The inputs that the rules of a master can watch, as the inputs dialog lists them, and the
// value text a rule keeps in "InputDevices": pairs of decimal numbers, device record id and
// zero-based input index, every number followed by the next after one blank. The pair "0 32"
// stands for any device. No Qt here: the dialog shows what this gives.
#include <cstdint>
#include <string>
#include <vector>

class CCache;

struct InputChoiceRow {
    uint32_t device = 0;
    uint32_t input = 0;
    std::string deviceName;  // Windows-1252, as the store holds it
    std::string inputName;
    // The row's key: "<device> <input>".
    std::string Key() const;
};

namespace InputChoice {

inline constexpr uint32_t kAnyDevice = 0;
inline constexpr uint32_t kAnyInput = 32;
// The most inputs a device is read with; input 32 is the any-device marker.
inline constexpr int kMaxInputs = 32;

// The rows of the inputs dialog in their order: "<Any Device>" first, then the inputs of the
// candidate devices of the master, the devices in the reverse order of the candidates, each
// with its inputs ascending. An RF-reader master's candidates are its slaves, then itself; an
// ESPA master's are, for every enabled RF-reader master, its enabled slaves and then that
// master; other masters have none. A device whose "InputEnable" reads 0 gives no rows; its
// "Inputs" count is read as 0 to 32 (a count outside is logged and clamped). When the store
// cannot be read, only the any-device row (logged).
std::vector<InputChoiceRow> CollectRows(CCache& store, uint32_t master);

// The keys the value text names: "first second" of each pair of blank-separated tokens in
// order; a last token without a partner is ignored.
std::vector<std::string> ValueKeys(const std::string& value);

// The value text and the display text ("device:input" entries joined by ",") of the rows.
void Compose(const std::vector<const InputChoiceRow*>& checked, std::string& value, std::string& display);

}  // namespace InputChoice
