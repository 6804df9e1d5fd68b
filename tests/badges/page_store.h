#pragma once
// The installation of the badges page's tests: the System record, both all-groups, three badge
// groups G1, G2, G3, a pager and a device group, and N badges named "Badge 000".. with the
// Neurons 000000001000.. (badge i in G1 when i % 3 == 0, in G2 when i % 3 == 1).
#include <cstdio>
#include <string>
#include <vector>

#include "core/cache.h"
#include "support/store_builder.h"

namespace badgetest {

struct PageStore {
    uint32_t all = 0, allPagers = 0, g1 = 0, g2 = 0, g3 = 0, pagerGroup = 0, deviceGroup = 0;
    std::vector<uint32_t> badges;

    void Fill(CCache& store, int count) {
        const testsupport::CStoreBuilder make(store);
        make.System();
        g2 = make.Group("G2", "RavikBadge");
        all = make.Group("All Badges", "RavikBadge", true);
        allPagers = make.Group("All Pagers", "Ravik ESPA Pager", true);
        g3 = make.Group("G3", "ravikbadge");
        pagerGroup = make.Group("Night pagers", "Ravik ESPA Pager");
        deviceGroup = make.Group("Doors", "Ravik RF RDR");
        g1 = make.Group("G1", "RavikBadge");
        AddBadges(store, count);
    }
    void AddBadges(CCache& store, int count) {
        for (int i = 0; i < count; ++i) {
            char name[32], neuron[16];
            std::snprintf(name, sizeof name, "Badge %03d", i);
            std::snprintf(neuron, sizeof neuron, "%012X", 0x1000 + i);
            const uint32_t id = testsupport::CStoreBuilder(store).Badge(name, neuron);
            if (i % 3 == 0) store.AddToGroup(g1, id);
            if (i % 3 == 1) store.AddToGroup(g2, id);
            badges.push_back(id);
        }
    }
};

}  // namespace badgetest
