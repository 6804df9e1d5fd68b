#pragma once
// The devices page without Qt: the texts of a device's row, the order a fill lists the devices
// in, the checks of the page's commands and what the context menu offers.
#include <cstdint>
#include <string>
#include <vector>

#include "core/form.h"

class CCache;

namespace Devices {

// The texts of one row of the device list.
struct DeviceRow {
    uint32_t id = 0;
    std::string name;
    std::string deviceId;  // masters: six ':'-joined pairs; others: at least six digits
    std::string typeText;  // the display text of the type
    std::string masterIp;
    std::string type;       // "ProgramId"
    uint32_t masterId = 0;  // "MasterId" (0: none)
};

// The "Device Id" column: a master's id as a MAC (nothing when wider than 48 bits), any other
// device's id without leading zeros, padded with '0' to six characters.
std::string DeviceIdColumn(const std::string& type, const std::string& neuron);
DeviceRow ReadDeviceRow(CCache& store, uint32_t id);

// The ids a fill lists, in list order: every RF reader master with its slaves below it (the
// slave stored last first, as each is put directly below its master), the standalone LF
// devices, then the devices whose master is no stored record.
std::vector<uint32_t> FillOrder(CCache& store);

// Types that have an address of their own: their synchronisation starts with the address step.
bool IsNetworkDevice(const std::string& type);
// The synchronisation step a device starts with: 4 (address) or 5 (parameters).
int FirstSyncStep(const std::string& type);
// Whether a device's reply text is the answer to the parameters read of the device: its
// "Type" is "GetParams" and its "DeviceId" is the device's own "Neuron" (a device without one
// matches no reply).
bool IsParamsReplyOf(CCache& store, uint32_t device, const std::string& text);

// Why Synchronize refuses to start (textId 0: it starts). selected: the selected ids.
Forms::Refusal CheckSynchronize(CCache& store, bool busy, const std::vector<uint32_t>& selected,
                                bool synchronizing);
// Why Device Info does nothing or refuses (textId 0 and selected.size() == 1: it opens).
Forms::Refusal CheckDeviceInfo(const std::vector<uint32_t>& selected);
// The LF id of a standalone LF device may not be another record's "Neuron" (a pager number, a
// badge) nor, in its low 8 bits (what a rule's event data holds), the "LFId" of an LF master or
// LF slave: 62688 naming that record. self: the device's own record (0 for a new one).
Forms::Refusal CheckLFNeuron(CCache& store, uint32_t self, const std::string& lfId);

// Two devices on a bus whose ids share their last 24 bits get one device key in a master's
// image: 64207 naming the record that holds such an id (an equal id is DuplicateNotice's). self:
// the device's own record; neuron: its id. Masters and standalone LF devices have no such key.
Forms::Refusal CheckDeviceKey(CCache& store, uint32_t self, uint64_t neuron);
// A device id whose last 8 digits are all F: a master reads it as any device (a rule on it would
// fire for every reader), so no image can name it. 64284 naming the id, else none.
Forms::Refusal CheckAnyDeviceId(uint64_t neuron);
// The record type has a device key of its last 24 bits (a device on a master's bus).
bool HasDeviceKey(const std::string& type);

// Which items of the list's context menu are enabled.
struct MenuState {
    bool command = true;  // the "Command" popup (Beep, outputs)
    bool outputs[7] = {true, true, true, true, true, true, true};
    bool reset = true;
    bool addNewDevice = true;
    bool typeTexts = false;  // the Add New Device items show their types' display texts
};
MenuState ContextMenuState(CCache& store, const std::vector<uint32_t>& selected, bool onRow);

// The Add New Device items, in menu order: resource label and type name. Where the menu shows
// type texts, an item shows its type's display text (Ravik2::DeviceTypeTextId) when it has one.
struct NewDeviceItem {
    const char* label;
    const char* type;
};
const std::vector<NewDeviceItem>& NewDeviceItems();

// Reset's order: bus units first, then the others; standalone LF devices and id 0 are left out.
void ResetGroups(CCache& store, const std::vector<uint32_t>& selected, std::vector<uint32_t>& busUnits,
                 std::vector<uint32_t>& others);

}  // namespace Devices
