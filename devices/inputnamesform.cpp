#include "devices/inputnamesform.h"

#include "core/cache.h"
#include "core/nocase.h"
#include "core/records.h"

namespace Devices {
namespace {

std::string InputNameKey(int number) {
    return "InputName_" + std::to_string(number);
}

}  // namespace

InputRows CManageInputsForm::Load(uint32_t id) const {
    InputRows rows;
    int inputs = 0;
    m_store.GetInt(id, Ravik2::Key::Inputs, inputs);
    for (int n = 1; n <= inputs; ++n) {
        InputRow row{n, {}};
        m_store.GetStdString(id, InputNameKey(n), row.name);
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
            m_store.GetStdString(device, InputNameKey(n), stored);
            if (Ravik2::store::EqualNoCase(stored, name)) return true;
        }
    }
    return false;
}

std::string CManageInputsForm::Rename(const InputRows& rows, size_t row, const std::string& typed) const {
    if (row >= rows.size() || typed == rows[row].name) return rows.size() > row ? rows[row].name : typed;
    std::string name = typed;
    const auto inList = [&] {
        for (size_t other = 0; other < rows.size(); ++other)
            if (other != row && Ravik2::store::EqualNoCase(rows[other].name, name)) return true;
        return false;
    };
    while (inList()) name += '*';
    while (StoredByInputDevice(name)) name += '*';
    return name;
}

bool CManageInputsForm::Save(uint32_t id, const InputRows& rows, const Forms::Ask&,
                             Forms::Refusal& refusal) const {
    refusal = Check(rows);
    bool saved = true;
    for (const InputRow& row : rows)
        saved = m_store.SetStdString(id, InputNameKey(row.number), row.name) && saved;
    return saved;
}

}  // namespace Devices
