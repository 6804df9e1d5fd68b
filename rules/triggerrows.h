#pragma once
// Rule rows in the store, without Qt: how a row of a rule table is filled from its "LPTrigger"
// or "EspaLPTrigger" record, how it is checked (refusals and questions in their order) and
// written back with the device group it needs, and which output commands a test of the rules'
// actions sends. Texts are Windows-1252, as the store holds them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/lpstring.h"
#include "rules/rulechoices.h"

class CCache;

namespace Rules {

// The values of one row as the table holds them.
struct RuleRow {
    std::string name;
    std::string event;  // decimal event code, empty when none
    std::string data;   // decimal event-data value, empty when none
    // Event 7: the "InputDevices" text (device id and input number pairs) and its display.
    // Other events: the record ids of the Device entries (kAnyDevice for any device) and their
    // names joined by ",". The names are for display only; the ids are what is stored.
    std::string inputs;
    std::vector<uint32_t> devices;
    std::string deviceText;

    int Event() const { return CodeOf(event); }
    int Data() const { return CodeOf(data); }
};

// The display of device ids: the names of the records that exist ("<Any Device>" for
// kAnyDevice), joined by ","; ids without a record are dropped from ids.
std::string DeviceNames(CCache& store, std::vector<uint32_t>& ids);
// The display of an "InputDevices" text: "device:input" entries joined by ",".
std::string InputNames(CCache& store, const std::string& inputs);

// Empties the cells that do not apply to the row's event (they show grey). Runs when a row is
// loaded and whenever its event, data value or devices change, so that what a row stores never
// depends on whether it was painted.
void ApplyCellRules(RuleRow& row);

// Reads the row of a rule record; false (row untouched) for record 0 or a record that cannot be read.
bool LoadRuleRow(CCache& store, uint32_t record, RuleRow& row);

// The rows of one master's rule table in the store.
class CRuleForm {
public:
    CRuleForm(CCache& store, TableKind kind, uint32_t master)
        : m_store(store), m_kind(kind), m_master(master) {}

    // The stored row (empty for a record that cannot be read).
    RuleRow Load(uint32_t id) const;
    // The refusals of an incomplete row, in their order: name, event, data value, devices. The
    // text names the rule on a line of its own; the column is the cell to fix.
    Forms::Refusal Check(const RuleRow& row) const;
    // Checks and writes a row to its record; false refused (with the refusal) or answered No
    // (without). With an ask, the checks and the questions run (the ESPA table asks nothing about
    // actions and display messages); without, only the LF check. A device group the save reuses
    // leaves unusedGroups.
    bool Save(uint32_t id, const RuleRow& row, const Forms::Ask& ask, Forms::Refusal& refusal,
              CDWordArray& unusedGroups);

private:
    Forms::Refusal CheckNamed(const RuleRow& row, const std::string& rule) const;
    Forms::Refusal CheckPagers(uint32_t record, const std::string& rule) const;
    bool AskQuestions(uint32_t record, const RuleRow& row, const Forms::Ask& ask) const;

    CCache& m_store;
    TableKind m_kind;
    uint32_t m_master;
};

// The commands for the actions of the rules (each action once, in ascending id order, each of
// its devices with groups expanded). Actions without port, action, duration or devices are
// skipped, as are durations that are no number of seconds up to 4294967.295 (a log line).
std::vector<OutputCommand> PlanOutputs(CCache& store, const std::vector<uint32_t>& rules, bool test);

}  // namespace Rules
