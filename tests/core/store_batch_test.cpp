// Records made in a batch (CreateRecords) against the same records made one by one with
// CreateRecord: the same ids, saved store, change counts and indices, also for the records the
// store refuses and for batches its callers refuse records of or stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/hextext.h"
#include "core/records.h"
#include "store_util.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr char kSeed[] =
    "[1]\r\nProgramId=System\r\nLastID=1001\r\n\r\n"
    "[1001]\r\nProgramId=RavikBadge\r\nName=Anna\r\nNeuron=0000000000AA\r\nEnabled=1\r\n\r\n";

class StoreBatch : public ::testing::Test {
protected:
    // Two new stores loaded from the same text.
    void Seed(const std::string& text) {
        storetest::WriteAll(m_dir / "LPDB.txt", text);
        m_batch = std::make_unique<CCache>();
        m_single = std::make_unique<CCache>();
        ASSERT_TRUE(m_batch->Load(m_dir / "LPDB.txt"));
        ASSERT_TRUE(m_single->Load(m_dir / "LPDB.txt"));
    }
    static CCache::RecordBatch Batch(const std::vector<std::string>& keys, const Rows& rows) {
        CCache::RecordBatch batch{keys, {}, {}};
        for (const auto& row : rows)
            for (const std::string& value : row) batch.Add(value);
        return batch;
    }
    // The batch's records made in the batch store (ids as made tells them) and one by one in
    // the other (those admit lets through, until stop).
    void Make(const std::string& type, const std::vector<std::string>& keys, const Rows& rows,
              CCache::BatchHooks hooks = {}) {
        const CCache::RecordBatch batch = Batch(keys, rows);
        std::vector<uint32_t> batchIds, singleIds;
        hooks.made = [&](size_t, uint32_t id) { batchIds.push_back(id); };
        m_stopped = !m_batch->CreateRecords(type, batch, hooks);
        for (size_t i = 0; i < rows.size() && singleIds.size() < batchIds.size(); ++i) {
            if (hooks.admit && !hooks.admit(i)) continue;
            CCache::FieldValues fields;
            for (size_t key = 0; key < keys.size(); ++key) fields.emplace_back(keys[key], rows[i][key]);
            singleIds.push_back(m_single->CreateRecord(type, fields));
        }
        EXPECT_EQ(batchIds, singleIds);
        ExpectSame();
    }
    void ExpectSame() {
        std::string batchText, singleText;
        ASSERT_TRUE(m_batch->Serialize(batchText));
        ASSERT_TRUE(m_single->Serialize(singleText));
        EXPECT_EQ(batchText, singleText);
        EXPECT_EQ(m_batch->GetChangeCount(), m_single->GetChangeCount());
    }
    // One more record in both, its name and RFID taken by one the batch made: the name lists
    // and the indices must know the batch's records.
    void ExpectIndexed(const std::string& type, const std::string& name, uint64_t neuron) {
        for (CCache* store : {m_batch.get(), m_single.get()}) {
            const uint32_t id = store->CreateRecord(type, {{Ravik2::Key::Name, name}});
            if (neuron != 0) {
                EXPECT_FALSE(store->SetString(id, Ravik2::Key::Neuron, Ravik2::UInt64ToHex12(neuron)));
            }
        }
        EXPECT_EQ(m_batch->FindByName(name, type), m_single->FindByName(name, type));
        if (neuron != 0) {
            EXPECT_EQ(m_batch->FindByNeuron(neuron), m_single->FindByNeuron(neuron));
        }
        ExpectSame();
    }
    storetest::TempDir m_dir;
    std::unique_ptr<CCache> m_batch, m_single;
    bool m_stopped = false;
};

TEST_F(StoreBatch, SameStoreAsRecordsMadeOneByOne) {
    struct Case {
        const char* what;
        std::string seed;
        std::vector<std::string> keys;
        Rows rows;
        std::string type, name;  // the type, and a name for one more record
        uint64_t neuron;         // an RFID one record of the batch takes; 0: none
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"names made unique, a held and an empty RFID, a line break",
         kSeed,
         {"Name", "Neuron", "Expiry"},
         {{"Anna", "BB", "255"},
          {"anna", "CC", "255"},
          {"Anna_1", "DD", "255"},
          {"Bob", "AA", "255"},
          {"Bob", "", "255"},
          {"Two\nlines", "EE", ""},
          {"", "FF", "255"},
          {longName, "FFFFFFFFFFFF", "0"}},
         "RavikBadge",
         "Anna",
         0xCC},
        {"keys out of order, no settings record",
         "[7]\r\nProgramId=Pager\r\n\r\n",
         {"Neuron", "name", "Zeta", "Alpha"},
         {{"11", "X", "z", "a"}, {"12", "x", "", ""}},
         "RavikBadge",
         "x",
         0x11},
        {"LastID above the records",
         "[1]\r\nProgramId=System\r\nLastID=5000\r\n\r\n[7]\r\nProgramId=Pager\r\nName=P\r\n\r\n",
         {"Name"},
         {{"P"}, {"P"}},
         "Pager",
         "P",
         0},
        {"a key with a rule of its own",
         kSeed,
         {"Name", "MasterId"},
         {{"S", "1001"}, {"S", "1001"}},
         "RavikBadge",
         "S",
         0},
        {"a key twice", kSeed, {"Name", "NAME"}, {{"A", "B"}, {"B", "A"}}, "RavikBadge", "A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seed(c.seed);
        Make(c.type, c.keys, c.rows);
        EXPECT_FALSE(m_stopped);
        ExpectIndexed(c.type, c.name, c.neuron);
    }
}

// Records the caller refuses are left out; a stop ends the batch, between two runs of the lock
// as within one, with the records made so far whole and LastID after them.
TEST_F(StoreBatch, RefusedRecordsAndStops) {
    Rows rows;
    for (int i = 0; i < 700; ++i) rows.push_back({"Guest", Ravik2::UInt64ToHex12(0x100 + i)});
    for (const size_t stopAt : {size_t{700}, size_t{CCache::kBatchRun}, size_t{300}}) {
        SCOPED_TRACE(stopAt);
        Seed(kSeed);
        size_t asked = 0;
        CCache::BatchHooks hooks;
        hooks.admit = [](size_t i) { return i % 3 != 1; };
        hooks.stop = [&] { return asked++ == stopAt; };
        Make("RavikBadge", {"Name", "Neuron"}, rows, hooks);
        EXPECT_EQ(m_stopped, stopAt < rows.size());
        ExpectIndexed("RavikBadge", "Guest", 0x100);
        ExpectIndexed("RavikBadge", "Guest", 0);
    }
}

}  // namespace
