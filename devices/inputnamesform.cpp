#include "devices/inputnamesform.h"

#include "core/cache.h"
#include "core/nocase.h"
#include "core/records.h"

namespace Devices {
namespace {

// Two names the image cannot tell apart: equal, letter case ignored, in what it keeps of them.
bool SameInImage(const std::string& a, const std::string& b) {
    return Ravik2::store::EqualNoCase(std::string_view(a).substr(0, kImageNameLength),
                                      std::string_view(b).substr(0, kImageNameLength));
}

}  // namespace

InputRows CManageInputsForm::Load(uint32_t id) const {
    InputRows rows;
    int inputs = 0;
    m_store.GetInt(id, Ravik2::Key::Inputs, inputs);
    for (int n = 1; n <= inputs; ++n) {
        InputRow row{n, {}};
        m_store.GetStdString(id, Ravik2::Key::InputName(n), row.name);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool CManageInputsForm::StoredByInputDevice(const std::string& name) const {
    CDWordArray devices;
    m_store.FindByULong(Ravik2::Key::InputEnable, 1, devices);
    for (const uint32_t device : devices) {
        int inputs = 0;
        m_store.GetInt(device, Ravik2::Key::Inputs, inputs);
        for (int n = 1; n <= inputs; ++n) {
            std::string stored;
            m_store.GetStdString(device, Ravik2::Key::InputName(n), stored);
            if (SameInImage(stored, name)) return true;
        }
    }
    return false;
}

std::string CManageInputsForm::Rename(const InputRows& rows, size_t row, const std::string& typed) const {
    if (row >= rows.size() || typed == rows[row].name) return rows.size() > row ? rows[row].name : typed;
    const auto taken = [&](const std::string& name) {
        for (size_t other = 0; other < rows.size(); ++other)
            if (other != row && SameInImage(rows[other].name, name)) return true;
        return StoredByInputDevice(name);
    };
    // Each '*' is judged on the name that will be stored, against the list and the store at
    // once. A name the image would cut gets its '*' within what the image keeps.
    std::string name = typed;
    while (taken(name)) {
        if (name.size() < kImageNameLength) {
            name += '*';
            continue;
        }
        name.resize(kImageNameLength);
        const size_t last = name.find_last_not_of('*');
        if (last == std::string::npos) return {};
        name[last] = '*';
    }
    return name;
}

bool CManageInputsForm::Save(uint32_t id, const InputRows& rows, const Forms::Ask&,
                             Forms::Refusal& refusal) const {
    refusal = Check(rows);
    bool saved = true;
    for (const InputRow& row : rows)
        saved = m_store.SetStdString(id, Ravik2::Key::InputName(row.number), row.name) && saved;
    return saved;
}

}  // namespace Devices
