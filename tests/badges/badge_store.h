#pragma once
// A small installation for the badge tests: the System record, an RF reader master with a
// slave, a proximity reader, a standalone LF device, badge groups (one named with a comma, the
// all-badges group), a pager group, a device group and a stored badge.
#include <memory>
#include <string>

#include "core/cache.h"
#include "sheet_fixture.h"
#include "support/store_builder.h"

namespace badgetest {

struct BadgeStore {
    uint32_t master = 0, slave = 0, proximity = 0, lf = 0;
    uint32_t all = 0, north = 0, south = 0, pagers = 0, stored = 0;

    // Fills the store (a fresh one, or one loaded from an empty file).
    void Fill(CCache& store, bool withDevices = true) {
        const testsupport::CStoreBuilder make(store);
        make.System();
        make.RegisterDeviceTypes();
        if (withDevices) {
            master = make.Device("Ravik RF RDR", "Master");
            slave = make.Slave("Ravik RF Slave", "Slave", master);
            proximity = make.Device("Ravik Proximity", "Prox");
            lf = make.Device("Ravik LF", "Standalone");
        }
        all = make.Group("All Badges", "RavikBadge", true);
        north = make.Group("North, East", "ravikbadge");
        south = make.Group("South", "RavikBadge");
        pagers = make.Group("Pagers", "Ravik ESPA Pager");
        make.Group("Doors", "Ravik RF RDR");
        stored = make.Badge("Stored", "0000DEADBEEF");
    }
};

}  // namespace badgetest
