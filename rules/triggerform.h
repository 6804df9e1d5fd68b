#pragma once
// The rules page without its widgets: the masters it offers, the new rules and actions with their
// defaults and names, the linking of actions to the selected rules through their "Outputs", and
// the device groups a save counts and clears away.
#include <cstdint>
#include <string>
#include <vector>

#include "core/lpstring.h"

class CCache;

class CTriggerForm {
public:
    enum class Kind { None, RfReader, Espa };
    struct Master {
        uint32_t id = 0;
        std::string name;
    };
    // The device groups a master may name: 16 for an RF reader master, 408 for an ESPA master.
    static constexpr size_t kRfGroupLimit = 16;
    static constexpr size_t kEspaGroupLimit = 408;

    explicit CTriggerForm(CCache& store) : m_store(store) {}

    // Every RF reader master, then every ESPA master, in the store's order.
    std::vector<Master> Masters() const;
    Kind KindOf(uint32_t master) const;
    bool Exists(uint32_t id) const;
    // The master to select on the first showing: "LastMaster" when "SelectLastMaster" is set and
    // the record exists; 0 otherwise.
    uint32_t LastMaster() const;
    void SetLastMaster(uint32_t master);
    // Whether the "CurrentUser" is "Admin", letter case ignored.
    std::string CurrentUser() const;

    // A new rule ("LPTrigger", or "EspaLPTrigger" for an ESPA master) or action of the master
    // with its defaults; its name comes from NewName. 0 when the record could not be made.
    uint32_t CreateRule(uint32_t master, Kind kind);
    uint32_t CreateAction(uint32_t master);
    // "<pattern>_n" with the last four digits of the master's Neuron in the pattern
    // ("Rule[4455]_0"), n counted on from the master's "ObjectCount"; stored as the record's Name.
    std::string NameNewRecord(uint32_t master, uint32_t record, const char* pattern, const char* type);

    // Linking. Checked: every selected rule gets the action in its "Outputs". Unchecked: only
    // when every selected rule has it is it removed from all of them. A rule whose "Outputs"
    // cannot be read is not written.
    void ApplyActionCheck(const CDWordArray& rules, uint32_t action, bool checked);
    // Takes deleted rules out of the "Devices" of every action (a Rule-port action names rules
    // there) but those shown.
    // The actions in shown are left to the page, whose rows store them.
    void RemoveRulesFromActions(const CDWordArray& rules, const CDWordArray& shown);
    // The actions every one of the rules starts; with fewer rules than rows no action counts.
    CDWordArray ActionsOfAll(const CDWordArray& rules, size_t selectedRows) const;

    // The device groups of the master (those its own rules and actions name).
    CDWordArray DeviceGroups(uint32_t master) const;
    // Deletes each group of the list that the "Devices" of no stored rule or action names, of any
    // master; the references are gathered in one pass over the rules and actions.
    void DeleteUnusedGroups(const CDWordArray& groups);
    // Whether the master names more device groups than its kind may.
    bool TooManyGroups(uint32_t master) const;

private:
    CCache& m_store;
};
