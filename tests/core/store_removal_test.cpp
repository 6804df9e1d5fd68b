// Removed records leave their type's id list in one pass at the next read: the lists keep the
// store order, records made after a removal come last, and names and Neurons are free again.
#include <gtest/gtest.h>

#include "core/cache.h"

namespace {

CDWordArray Badges(CCache& store) {
    CDWordArray ids;
    store.GetIdsOfType("RavikBadge", ids);
    return ids;
}

TEST(StoreRemoval, IdListsKeepTheirOrderAcrossRemovals) {
    CCache store;
    store.CreateRecord("System");
    CDWordArray made;
    for (int i = 0; i < 6; ++i) {
        made.push_back(store.CreateRecord("RavikBadge"));
        store.SetString(made.back(), "Name", std::string("B").append(std::to_string(i)));
        store.SetString(made.back(), "Neuron", std::to_string(i + 1));
    }
    ASSERT_TRUE(store.DeleteObject(made[1]));
    ASSERT_TRUE(store.DeleteObject(made[4]));
    ASSERT_TRUE(store.DeleteObject(made[0]));
    EXPECT_EQ(Badges(store), (CDWordArray{made[2], made[3], made[5]}));
    // Removed again in between reads: one after another, then a new record.
    ASSERT_TRUE(store.DeleteObject(made[3]));
    const uint32_t late = store.CreateRecord("RavikBadge");
    EXPECT_EQ(Badges(store), (CDWordArray{made[2], made[5], late}));
    EXPECT_EQ(store.FindByName("B2", "RavikBadge"), made[2]);
    EXPECT_EQ(store.FindByName("B1", "RavikBadge"), 0u);
    EXPECT_EQ(store.FindByNeuron(2), 0u);
    store.SetString(late, "Name", "B1");
    std::string name;
    store.GetString(late, "Name", name);
    EXPECT_EQ(name, "B1");  // the removed record's name is free
    EXPECT_FALSE(store.DeleteObject(made[4]));
    EXPECT_EQ(Badges(store).size(), 3u);
}

}  // namespace
