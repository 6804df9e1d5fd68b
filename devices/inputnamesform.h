#pragma once
// The input names dialog without Qt: a device's inputs with their stored names, the rule that
// keeps a new name unique (a '*' appended per clash), and OK writing every row.
#include <cstdint>
#include <string>
#include <vector>

#include "core/form.h"
#include "image/layout.h"

class CCache;

namespace Devices {

// What the image keeps of an input's name.
inline constexpr size_t kImageNameLength = Ravik2::kDeviceNameLength;

struct InputRow {
    int number = 0;  // 1 to "Inputs"
    std::string name;
};
using InputRows = std::vector<InputRow>;

class CManageInputsForm {
public:
    explicit CManageInputsForm(CCache& store) : m_store(store) {}

    // One row per input, 1 to "Inputs" (none when it is 0 or missing).
    InputRows Load(uint32_t id) const;
    // The name a rename of the row to the typed name leaves: unchanged when it equals the row's
    // name (letter case counts); else '*' appended while another row or an input-enabled
    // device has it (letter case ignored, judged on the first 18 characters the image keeps;
    // a longer name has its last kept characters turned into '*'). Empty when no such name
    // can be made.
    std::string Rename(const InputRows& rows, size_t row, const std::string& typed) const;
    Forms::Refusal Check(const InputRows&) const { return {}; }
    // "InputName_n" of every row.
    bool Save(uint32_t id, const InputRows& rows, const Forms::Ask& ask, Forms::Refusal& refusal) const;

private:
    bool StoredByInputDevice(const std::string& name) const;

    CCache& m_store;
};

}  // namespace Devices
