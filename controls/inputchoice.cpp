/*
 * Turns device records of the store into the rows of a choice list, and converts between chosen
 * rows and the value text. CollectRows() gets its devices from Candidates() and reads them under
 * one store lock. Key() writes the same "device input" form that ValueKeys() cuts out of a value
 * and Compose() joins, so saved text and rows can be matched as plain strings.
 */
#include "controls/inputchoice.h"

#include <algorithm>

#include "controls/controlstext.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/textlist.h"
#include "core/texts.h"
#include "core/trace.h"

using namespace Ravik2;

namespace {

// The devices whose inputs the rules of the master can watch, in the order they are read.
CDWordArray Candidates(CCache& store, uint32_t master) {
    CDWordArray devices;
    if (store.IsProgramId(master, RecordType::RfReader)) {
        // Here the slaves go in as the store gives them; only the ESPA branch tests IsEnabled().
        store.GetSlaves(master, devices);
        devices.push_back(master);
    } else if (store.IsProgramId(master, RecordType::Espa)) {
        CDWordArray readers;
        store.GetIdsOfType(RecordType::RfReader, readers);
        for (uint32_t reader : readers) {
            if (reader == 0 || !store.IsEnabled(reader)) continue;
            CDWordArray slaves;
            store.GetSlaves(reader, slaves);
            for (uint32_t slave : slaves) {
                if (slave != 0 && store.IsEnabled(slave)) devices.push_back(slave);
            }
            devices.push_back(reader);
        }
    }
    return devices;
}

// The number of inputs listed for a device: its "Inputs", held to 0 .. 32.
int InputCount(CCache& store, uint32_t device) {
    int count = 0;
    store.GetInt(device, Key::Inputs, count);
    // Held to 32, the highest zero-based index is 31, so no real input gets the number kAnyInput.
    // A stored 40 gives 32, and -1 gives 0.
    const int listed = std::clamp(count, 0, InputChoice::kMaxInputs);
    if (listed != count)
        TraceObject(store, device, "CSelectInputs::OnInitDialog -- Inputs %d read as %d\n", count, listed);
    return listed;
}

}  // namespace

std::string InputChoiceRow::Key() const {
    return std::to_string(device) + " " + std::to_string(input);
}

namespace InputChoice {

std::vector<InputChoiceRow> CollectRows(CCache& store, uint32_t master) {
    std::vector<InputChoiceRow> rows;
    rows.push_back({kAnyDevice, kAnyInput, GetResourceString(Controls::IDS_ANY_DEVICE),
                    GetResourceString(Controls::IDS_UNKNOWN_INPUT)});
    CLPSingleLock lock;
    if (!LockStore(lock, "CSelectInputs::OnInitDialog")) return rows;
    const CDWordArray devices = Candidates(store, master);
    // Each device's rows go above those of the devices read before it.
    for (uint32_t device : devices) {
        int enabled = 0;
        store.GetInt(device, Key::InputEnable, enabled);
        if (enabled == 0) continue;
        std::string name;
        store.GetStdString(device, Key::Name, name);
        const int count = InputCount(store, device);
        std::vector<InputChoiceRow> own;
        for (int input = 0; input < count; ++input) {
            InputChoiceRow row{device, static_cast<uint32_t>(input), name, {}};
            // The names are asked for by numbers from 1, while the row's index counts from 0.
            store.GetStdString(device, Ravik2::Key::InputName(input + 1), row.inputName);
            own.push_back(std::move(row));
        }
        // Position 1 keeps the any-device row on top. Devices 7 and then 9 with two inputs each
        // end as 0 32, 9 0, 9 1, 7 0, 7 1.
        rows.insert(rows.begin() + 1, own.begin(), own.end());
    }
    return rows;
}

std::vector<std::string> ValueKeys(const std::string& value) {
    std::vector<std::string> tokens;
    Split(value, ' ', tokens);
    std::vector<std::string> keys;
    // Testing i + 1 keeps an empty list from wrapping below zero. "5 0 7 3 9" gives "5 0" and "7
    // 3".
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) keys.push_back(tokens[i] + " " + tokens[i + 1]);
    return keys;
}

void Compose(const std::vector<const InputChoiceRow*>& checked, std::string& value, std::string& display) {
    value.clear();
    display.clear();
    for (const InputChoiceRow* row : checked) {
        if (!value.empty()) value += ' ';
        value += row->Key();
        if (!display.empty()) display += ',';
        display += row->deviceName + ":" + row->inputName;
    }
}

}  // namespace InputChoice
