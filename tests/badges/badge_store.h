#pragma once
// A small installation for the badge tests: the System record, an RF reader master with a
// slave, a proximity reader, a standalone LF device, badge groups (one named with a comma, the
// all-badges group), a pager group, a device group and a stored badge.
#include <memory>
#include <string>

#include "core/cache.h"
#include "core/records.h"
#include "sheet_fixture.h"

namespace badgetest {

struct BadgeStore {
    uint32_t master = 0, slave = 0, proximity = 0, lf = 0;
    uint32_t all = 0, north = 0, south = 0, pagers = 0, stored = 0;

    // Fills the store (a fresh one, or one loaded from an empty file).
    void Fill(CCache& store, bool withDevices = true) {
        store.CreateRecord("System");
        // The device types, as the device manager registers them when it starts.
        for (const char* type : Ravik2::kDeviceTypeNames) store.AddTypeName(type);
        const auto record = [&](const char* type, const std::string& name) {
            const uint32_t id = store.CreateRecord(type);
            store.SetString(id, "Name", name);
            return id;
        };
        if (withDevices) {
            master = record("Ravik RF RDR", "Master");
            slave = record("Ravik RF Slave", "Slave");
            store.SetInt(slave, "MasterId", static_cast<int>(master));
            proximity = record("Ravik Proximity", "Prox");
            lf = record("Ravik LF", "Standalone");
        }
        all = record("Group", "All Badges");
        store.SetString(all, "MembersPID", "RavikBadge");
        store.SetInt(all, "IsAll", 1);
        north = record("Group", "North, East");
        store.SetString(north, "MembersPID", "ravikbadge");
        south = record("Group", "South");
        store.SetString(south, "MembersPID", "RavikBadge");
        pagers = record("Group", "Pagers");
        store.SetString(pagers, "MembersPID", "Ravik ESPA Pager");
        const uint32_t doors = record("Group", "Doors");
        store.SetString(doors, "MembersPID", "Ravik RF RDR");
        stored = record("RavikBadge", "Stored");
        store.SetString(stored, "Neuron", "0000DEADBEEF");
        store.SetInt(stored, "Expiry", 255);
    }
};

}  // namespace badgetest
