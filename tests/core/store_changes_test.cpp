// The store's count of its changes (committed apart from those devices cause) and the
// snapshot written while the store goes on changing.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/cache.h"
#include "store_util.h"

namespace {

constexpr char kStore[] =
    "[1]\r\nLastID=3000\r\nProgramId=System\r\n\r\n"
    "[2001]\r\nEnabled=1\r\nName=Anna\r\nNeuron=000000001A2B\r\nProgramId=RavikBadge\r\n\r\n"
    "[2002]\r\nEnabled=1\r\nMembersPID=RavikBadge\r\nName=Staff\r\nProgramId=Group\r\n\r\n";

struct LoadedStore {
    storetest::TempDir dir;
    CCache cache;
    LoadedStore() {
        storetest::WriteAll(dir / "LPDB.txt", kStore);
        EXPECT_TRUE(cache.Load(dir / "LPDB.txt"));
    }
};

}  // namespace

// Every kind of change counts once as committed; reads (that add an empty field), a value set
// to what it was and failed changes do not count.
TEST(StoreChanges, EachMutatorCounts) {
    struct Case {
        const char* name;
        std::function<bool(CCache&)> change;
        uint64_t counted;
    };
    const Case cases[] = {
        {"set", [](CCache& c) { return c.SetString(2001, "Expiry", "5"); }, 1},
        {"set again", [](CCache& c) { return c.SetString(2001, "Name", "Anna"); }, 0},
        {"set missing record", [](CCache& c) { return !c.SetString(4711, "Name", "x"); }, 0},
        {"read",
         [](CCache& c) {
             std::string value;
             return c.GetStdString(2001, "Unknown", value);
         },
         0},
        {"create", [](CCache& c) { return c.CreateRecord("RavikBadge") != 0; }, 1},
        {"delete field", [](CCache& c) { return c.DeleteField(2001, "Enabled"); }, 1},
        {"id list", [](CCache& c) { return c.SetIdList(2002, "Devices", {2001}); }, 1},
        {"group add", [](CCache& c) { return c.AddToGroup(2002, 2001); }, 1},
        {"group remove", [](CCache& c) { return c.RemoveFromGroup(2002, 2001); }, 1},
        {"delete", [](CCache& c) { return c.DeleteObject(2001); }, 1},
        {"remove", [](CCache& c) { return c.RemoveRecord("2002"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedStore store;
        const CStoreChanges before = store.cache.GetChangeCount();
        EXPECT_TRUE(c.change(store.cache));
        const CStoreChanges after = store.cache.GetChangeCount();
        if (c.counted == 0) {
            EXPECT_EQ(after.committed, before.committed);
        } else {
            EXPECT_GE(after.committed - before.committed, c.counted);
        }
        EXPECT_EQ(after.device, before.device);
    }
}

// Changes a thread makes while it is marked as working for the devices count apart, also for
// the same store and at the same time as committed ones on another thread.
TEST(StoreChanges, DeviceThreadsCountApart) {
    LoadedStore store;
    const CStoreChanges before = store.cache.GetChangeCount();
    std::thread device([&] {
        const CCache::DeviceChangeScope marked;
        for (int second = 1; second <= 100; ++second) store.cache.SetInt(2001, "LastSeen", second);
    });
    for (int i = 1; i <= 50; ++i) store.cache.SetInt(2002, "Days", i);
    device.join();
    const CStoreChanges after = store.cache.GetChangeCount();
    EXPECT_EQ(after.device - before.device, 100u);
    EXPECT_EQ(after.committed - before.committed, 50u);
    {
        const CCache::DeviceChangeScope marked;
        store.cache.SetInt(2001, "LastSeen", 500);
    }
    store.cache.SetInt(2001, "LastSeen", 501);
    EXPECT_EQ(store.cache.GetChangeCount().device - after.device, 1u);
    EXPECT_EQ(store.cache.GetChangeCount().committed - after.committed, 1u);
}

// A snapshot holds the store as it stood when taken; written later, the file is that state.
// An older snapshot whose write comes after a newer one's is not written: the file never goes
// back. Save takes part in the same order.
TEST(StoreChanges, SnapshotsAreWrittenInOrder) {
    LoadedStore store;
    store.cache.SetString(2001, "Name", "Berta");
    CStoreSnapshot older;
    ASSERT_TRUE(store.cache.TakeSnapshot(older));
    EXPECT_EQ(older.path, store.dir / "LPDB.txt");
    EXPECT_EQ(older.changes, store.cache.GetChangeCount());
    store.cache.SetString(2001, "Name", "Clara");
    CStoreSnapshot newer;
    ASSERT_TRUE(store.cache.TakeSnapshot(newer));
    EXPECT_GT(newer.sequence, older.sequence);
    store.cache.SetString(2001, "Name", "Dora");  // after both snapshots: in neither

    std::string reason;
    ASSERT_TRUE(store.cache.WriteSnapshot(newer, reason)) << reason;
    EXPECT_NE(storetest::ReadAll(store.dir / "LPDB.txt").find("Name=Clara"), std::string::npos);
    EXPECT_TRUE(store.cache.WriteSnapshot(older, reason));
    EXPECT_NE(storetest::ReadAll(store.dir / "LPDB.txt").find("Name=Clara"), std::string::npos);

    ASSERT_TRUE(store.cache.Save());
    EXPECT_NE(storetest::ReadAll(store.dir / "LPDB.txt").find("Name=Dora"), std::string::npos);
    EXPECT_TRUE(store.cache.WriteSnapshot(newer, reason));
    EXPECT_NE(storetest::ReadAll(store.dir / "LPDB.txt").find("Name=Dora"), std::string::npos);
    EXPECT_EQ(storetest::TemporaryFiles(store.dir.path), std::vector<std::string>{});
}

// A store whose file could not be read gives no snapshot: nothing is ever written over it. A
// write that fails says why and leaves the old file whole.
TEST(StoreChanges, RefusedAndFailedSnapshots) {
    storetest::TempDir dir;
    std::filesystem::create_directory(dir / "LPDB.txt");
    CCache unread;
    EXPECT_FALSE(unread.Load(dir / "LPDB.txt"));
    CStoreSnapshot snapshot;
    EXPECT_FALSE(unread.TakeSnapshot(snapshot));
    EXPECT_NE(unread.GetLastError().find("not saving over it"), std::string::npos);

    LoadedStore store;
    ASSERT_TRUE(store.cache.TakeSnapshot(snapshot));
    snapshot.path = store.dir / "gone/LPDB.txt";
    std::string reason;
    EXPECT_FALSE(store.cache.WriteSnapshot(snapshot, reason));
    EXPECT_EQ(reason.rfind(
                  "cannot create a temporary file for " + store.dir / "gone/LPDB.txt" + ": No such file", 0),
              0u)
        << reason;
    EXPECT_EQ(storetest::ReadAll(store.dir / "LPDB.txt"), kStore);
}
