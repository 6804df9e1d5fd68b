#pragma once
// The actions of an RF reader master ("LPOutput" records) without their table: the port codes,
// the choices each cell offers, the port names, whether a port fits the chosen devices, the
// loading and the checked save of one action, and the output commands. An action's devices are
// record ids throughout (devices of the master; rules of the master for the Rule port; 255 for
// By Location); their names are only shown, so a rule named like a device, two records with one
// name or a name holding "," never pick the wrong record.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/lpstring.h"
#include "rules/rulechoices.h"

class CCache;

// The device id that stands for "By Location".
inline constexpr uint32_t kByLocationId = 255;

// The state of one action row as its cells hold it.
struct ActionRow {
    std::string name;  // Windows-1252
    int port = OutputPort::kNone;
    int action = OutputAction::kNone;
    std::string duration;  // seconds, as typed
    CDWordArray devices;   // record ids; {255} for By Location
};

// Record ids as the Devices value holds them: decimal, separated by one blank.
std::string IdListText(const CDWordArray& ids);
CDWordArray ParseIdList(const std::string& text);

// One entry of the Devices chooser, and one output command for the device manager.
using Rules::DeviceChoice;
using Rules::OutputCommand;

class COutputForm {
public:
    COutputForm(CCache& store, uint32_t master) : m_store(store), m_master(master) {}
    void SetMaster(uint32_t master) { m_master = master; }
    uint32_t GetMaster() const { return m_master; }

    // ---- Choices
    // Devices: the master's rules for the Rule port; nothing for History and Feedback; otherwise
    // the master, its slaves and By Location (string 62722, id 255).
    std::vector<DeviceChoice> DeviceChoices(int port) const;
    // The ports every chosen device has, in the chooser's order.
    std::vector<int> PortChoices(const CDWordArray& devices) const;
    // Activate, then Deactivate unless the port is Display or Wiegand; nothing for History and
    // Feedback.
    static std::vector<int> ActionChoices(int port);

    // ---- Texts
    // The name of output number n for the devices: output 0 is always "Output 1"; LED devices
    // (and By Location) show their LED name, mixed with plain devices "Output n+1 / LED name".
    std::string PortName(const CDWordArray& devices, int n) const;
    static std::string LedName(int n);
    // The port as the Port cell shows it, and as the Port chooser offers it.
    std::string PortCellText(int port, const CDWordArray& devices) const;
    std::string PortChoiceText(int port, const CDWordArray& devices) const;
    static std::string ActionText(int action);
    // "By Location" (string 62740), or the names of the ids joined by ",".
    std::string DeviceNames(const CDWordArray& ids) const;
    // The ids of a list that name existing records; By Location stays.
    CDWordArray ExistingIds(const CDWordArray& ids) const;

    // ---- Checks
    // Whether the port is one that every chosen device has (an empty port reads as 0).
    bool PortFitsDevices(int port, const CDWordArray& devices) const;
    // A typed duration: digits with at most one ".", at most 4294967.295 seconds; the empty
    // text too (the save refuses it).
    static bool IsValidDuration(const std::string& text);
    // Whether the record type takes the Wiegand output.
    static bool IsWiegandType(const std::string& type);

    // ---- Store
    // The stored action; hasDevices false when its "Devices" is empty (the cell then stays).
    ActionRow Load(uint32_t id, bool& hasDevices) const;

    // Checks the row and writes it to its record; false with the refusal. groups: the master's
    // device groups the page gathered; a group the row reuses is taken out of it. "Name" is
    // written before the device checks, as the product does. A refusal with text id 0 has no
    // message (record id 0, or No to the time-frame question).
    bool Save(uint32_t id, const ActionRow& row, const Forms::Ask& ask, Forms::Refusal& refusal,
              CDWordArray& groups);
    // Writes the row to its record as it stands, unchecked (a cell not yet chosen stored as -1),
    // all its fields under one hold of the store's lock: the page keeps what a cell shows on
    // disk as soon as it is set, and checks the row with Save when it is left.
    bool Write(uint32_t id, const ActionRow& row, CDWordArray& groups);

    // The commands "Activate outputs" (activate) or "Reset outputs" send for the row; false with
    // the refusal (an empty port, action, duration or device list, or a stored duration that is
    // no number of seconds up to 4294967.295).
    bool OutputCommands(const ActionRow& row, bool activate, std::vector<OutputCommand>& out,
                        Forms::Refusal& refusal) const;

private:
    std::string Type(uint32_t id) const;
    bool IsDevice(uint32_t id) const;
    uint32_t OutputCount(uint32_t id) const;

    CCache& m_store;
    uint32_t m_master;
};
