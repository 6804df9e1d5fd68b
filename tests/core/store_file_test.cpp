// The store file: exact load and save, path rules, and saves that never lose the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/cache.h"
#include "store_util.h"

using storetest::ReadAll;
using storetest::TempDir;
using storetest::WriteAll;

namespace {

std::string SavedForm(const std::string& fileText) {
    TempDir dir;
    WriteAll(dir / "store.txt", fileText);
    CCache cache;
    EXPECT_TRUE(cache.Load(dir / "store.txt"));
    EXPECT_TRUE(cache.Save());
    return ReadAll(dir / "store.txt");
}

}  // namespace

TEST(StoreFile, GoldenFileLoadsAndSavesToTheExactBytes) {
    TempDir dir;
    WriteAll(dir / "LPDB.txt", storetest::Fixture("golden.txt"));
    CCache cache;
    ASSERT_TRUE(cache.Load(dir / "LPDB.txt"));

    std::string text;
    EXPECT_TRUE(cache.GetStdString(1001, "note", text));
    EXPECT_EQ(text, "first\nsecond");
    EXPECT_TRUE(cache.GetStdString(1001, "Path", text));
    EXPECT_EQ(text, "C:\\data\\x=[1]");
    EXPECT_TRUE(cache.GetStdString(1001, " spaced ", text));
    EXPECT_EQ(text, " x ");
    EXPECT_TRUE(cache.GetStdString(2, "name", text));
    EXPECT_EQ(text, "Renamed");
    EXPECT_TRUE(cache.GetStdString(5, "LastLine", text));
    EXPECT_EQ(text, "no line end");
    EXPECT_EQ(cache.FindByNeuron(0x1A2B), 1001u);
    EXPECT_EQ(cache.FindByName("ANNA", "RavikBadge"), 1001u);
    EXPECT_EQ(cache.FindByName("zed", "RavikBadge"), 10000u);  // badge by its type read in any case
    EXPECT_TRUE(cache.IsInGroup(2, 1001));
    CDWordArray ids;
    EXPECT_TRUE(cache.GetIdsOfType("Group", ids));
    EXPECT_EQ(ids, CDWordArray{2});

    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(ReadAll(dir / "LPDB.txt"), storetest::Fixture("golden.expected.txt"));
    EXPECT_EQ(storetest::TemporaryFiles(dir.path), std::vector<std::string>{});
}

TEST(StoreFile, LoadRulesForOddLines) {
    struct Case {
        const char* file;
        const char* saved;
    } cases[] = {
        {"[5]", "[5]\r\nGroups=\r\nProgramId=\r\n\r\n"},
        {"[5]\n=v\n", "[5]\r\n=v\r\nGroups=\r\nProgramId=\r\n\r\n"},
        {"[5]\r\nNeuron=0\r\n", "[5]\r\nGroups=\r\nNeuron=000000000000\r\nProgramId=\r\n\r\n"},
        {"[5]\nNeuron=123456789ABCDEF\n", "[5]\r\nGroups=\r\nNeuron=123456789ABCDEF\r\nProgramId=\r\n\r\n"},
        {"[1]\n[2]\n[10000]\n[1001]\n",
         "[1]\r\nGroups=\r\nProgramId=\r\n\r\n[10000]\r\nGroups=\r\nProgramId=\r\n\r\n"
         "[1001]\r\nGroups=\r\nProgramId=\r\n\r\n[2]\r\nGroups=\r\nProgramId=\r\n\r\n"},
        {"[3]\nProgramId=RavikBadge\n", "[3]\r\nGroups=\r\nName=\r\nProgramId=RavikBadge\r\n\r\n"},
        // A record again after later ones: one record, the later value and key spelling first.
        {"[5]\nName=a\n[6]\n[5]\nname=b\nGroups=1\n",
         "[5]\r\nGroups=1\r\nName=b\r\nProgramId=\r\n\r\n[6]\r\nGroups=\r\nProgramId=\r\n\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SavedForm(c.file), c.saved) << c.file;
}

TEST(StoreFile, LoadBuildsTheIndices) {
    TempDir dir;
    WriteAll(dir / "s.txt",
             "[1001]\nProgramId=Ravik RF RDR\nNeuron=AA\n"
             "[1002]\nProgramId=Ravik RF Slave\nMasterId=1001\nNeuron=aa\nGroups=1003 4711\n"
             "[1003]\nProgramId=Group\nMembersPID=Ravik RF Slave\n");
    CCache cache;
    ASSERT_TRUE(cache.Load(dir / "s.txt"));
    CDWordArray ids;
    cache.GetSlaves(1001, ids);
    EXPECT_EQ(ids, CDWordArray{1002});
    EXPECT_EQ(cache.FindByNeuron(0xAA), 1002u);  // the later record takes a duplicate Neuron
    ids.clear();
    cache.GetGroupMembers(1003, ids);
    EXPECT_EQ(ids, CDWordArray{1002});
    EXPECT_EQ(cache.GetGroupMemberCount(4711), 0u);  // a missing group gets no list
    std::string groups;
    cache.GetStdString(1002, "Groups", groups);
    EXPECT_EQ(groups, "1003 4711");
}

// A second file adds to the store: a record of both takes the second's values, and the indices
// and the record order cover both.
TEST(StoreFile, ASecondLoadAddsToTheStore) {
    TempDir dir;
    WriteAll(dir / "a.txt", "[1001]\nProgramId=RavikBadge\nName=Anna\nNeuron=A1\n[1003]\nName=c\n");
    WriteAll(dir / "b.txt", "[1001]\nName=Berta\n[1002]\nProgramId=RavikBadge\nName=Anna\nNeuron=A1\n");
    CCache cache;
    ASSERT_TRUE(cache.Load(dir / "a.txt"));
    ASSERT_TRUE(cache.Load(dir / "b.txt"));
    EXPECT_EQ(cache.FindByNeuron(0xA1), 1002u);
    EXPECT_EQ(cache.FindByName("anna", "RavikBadge"), 1002u);
    EXPECT_EQ(cache.FindByName("berta", "RavikBadge"), 1001u);
    std::string text;
    ASSERT_TRUE(cache.Serialize(text));
    EXPECT_EQ(text,
              "[1001]\r\nGroups=\r\nName=Berta\r\nNeuron=0000000000A1\r\nProgramId=RavikBadge\r\n\r\n"
              "[1002]\r\nGroups=\r\nName=Anna\r\nNeuron=0000000000A1\r\nProgramId=RavikBadge\r\n\r\n"
              "[1003]\r\nGroups=\r\nName=c\r\nProgramId=\r\n\r\n");
}

// A saved file loaded into an empty store notes its badge names, groups and missing fields as
// it reads them; loaded into a store that holds records, the same lines go through the passes
// over every record. Both ways give the same records and indices.
TEST(StoreFile, ALoadInRecordOrderGivesWhatTheFullPassesGive) {
    const char* const files[] = {
        // Duplicate Neuron (two records, and twice in one), duplicate names, a name in
        // Windows-1252 letters, an empty name and a missing one, escapes, keys in other spellings.
        "[1001]\nNeuron=A1\nName=Anna\nProgramId=RavikBadge\nGroups=2001\n"
        "[1002]\nNeuron=a1\nneuron=B2\nName=ANNA\nProgramId=RavikBadge\n"
        "[1003]\nName=\xC4rger \xE9t\xE9\nNeuron=C3\nProgramId=RavikBadge\nGroups=2001  2002 9999\n"
        "[1004]\nName=\nProgramId=RavikBadge\n"
        "[1005]\nProgramId=RavikBadge\nNeuron=D4\\n\n"
        "[1006]\nname=Line\\nbreak\nPROGRAMID=RavikBadge\ngroups=2002 2001\n"
        "[1007]\nName=Zed\nName=Anna\nProgramId=RavikBadge\n"
        "[2001]\nName=G1\nProgramId=Group\nMembersPID=RavikBadge\n"
        "[2002]\nName=G2\nProgramId=Group\nGroups=2001\n",
        // Masters and slaves, a slave moved by a second MasterId, records without a type.
        "[3001]\nProgramId=Ravik RF RDR\n[3002]\nProgramId=Ravik RF Slave\nMasterId=3001\n"
        "[3003]\nProgramId=Ravik RF RDR\n[3004]\nMasterId=3001\nMasterId=3003\n[3005]\nMasterId=3003\n"
        "[3006]\n",
    };
    const auto observe = [](CCache& cache) {
        std::string seen;
        cache.Serialize(seen);
        const auto add = [&seen](const char* what, uint32_t id) {
            seen.append("\n").append(what).append(std::to_string(id));
        };
        for (const uint64_t neuron : {0xA1, 0xB2, 0xC3, 0xD4}) add("neuron ", cache.FindByNeuron(neuron));
        for (const char* name : {"anna", "\xE4RGER \xC9T\xC9", "", "line\nbreak", "zed", "G1"})
            add("name ", cache.FindByName(name, "RavikBadge"));
        for (const uint32_t id : {2001u, 2002u, 9999u, 0u, 3001u, 3003u}) {
            CDWordArray members, slaves;
            cache.GetGroupMembers(id, members);
            cache.GetSlaves(id, slaves);
            add("group and master ", id);
            for (uint32_t member : members) add("member ", member);
            for (uint32_t slave : slaves) add("slave ", slave);
        }
        return seen;
    };
    for (const char* file : files) {
        TempDir dir;
        WriteAll(dir / "s.txt", file);
        WriteAll(dir / "first.txt", "[00]\n");  // "00" is no id: the id list item 0 names no record
        CCache inOrder;
        ASSERT_TRUE(inOrder.Load(dir / "s.txt"));
        CCache withRecords;
        ASSERT_TRUE(withRecords.Load(dir / "first.txt"));
        ASSERT_TRUE(withRecords.Load(dir / "s.txt"));
        ASSERT_TRUE(withRecords.RemoveRecord("00"));
        EXPECT_EQ(observe(inOrder), observe(withRecords)) << file;
    }
}

// A load into a store that holds records keeps nothing of the earlier file's text: the values
// and index entries the new file leaves alone read as before (as copies of their own), its own
// values replace the others, and a record loaded again is listed once under its type.
TEST(StoreFile, ALoadIntoAStoreThatHoldsRecordsKeepsNoOldText) {
    TempDir dir;
    WriteAll(dir / "a.txt",
             "[1001]\nName=Anna\nNeuron=0000000000A1\nProgramId=RavikBadge\nPin=12\\n34\n"
             "[1002]\nName=Berta\nNeuron=0000000000B2\nProgramId=RavikBadge\n");
    WriteAll(dir / "b.txt",
             "[1002]\nName=Carl\nProgramId=RavikBadge\n[1003]\nName=Dora\nProgramId=RavikBadge\n");
    CCache cache;
    ASSERT_TRUE(cache.Load(dir / "a.txt"));
    ASSERT_TRUE(cache.Load(dir / "b.txt"));
    std::string text;
    ASSERT_TRUE(cache.Serialize(text));
    EXPECT_EQ(
        text,
        "[1001]\r\nGroups=\r\nName=Anna\r\nNeuron=0000000000A1\r\nPin=12\\n34\r\nProgramId=RavikBadge\r\n\r\n"
        "[1002]\r\nGroups=\r\nName=Carl\r\nNeuron=0000000000B2\r\nProgramId=RavikBadge\r\n\r\n"
        "[1003]\r\nGroups=\r\nName=Dora\r\nProgramId=RavikBadge\r\n\r\n");
    EXPECT_EQ(cache.FindByNeuron(0xA1), 1001u);
    EXPECT_EQ(cache.FindByNeuron(0xB2), 1002u);
    EXPECT_EQ(cache.FindByName("anna", "RavikBadge"), 1001u);
    EXPECT_EQ(cache.FindByName("Dora", "RavikBadge"), 1003u);
    CDWordArray badges;
    ASSERT_TRUE(cache.GetIdsOfType("RavikBadge", badges));
    EXPECT_EQ(badges, (CDWordArray{1001, 1002, 1003}));
}

TEST(StoreFile, DefaultNameResolvesToTheFolderCurrentAtLoad) {
    TempDir dir;
    TempDir other;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    CCache cache;
    ASSERT_TRUE(cache.Load("LPDB.txt"));  // no file yet: an empty store
    EXPECT_EQ(cache.GetPath(), dir / "LPDB.txt");
    EXPECT_EQ(cache.GetDirectory(), dir.path.string() + "/");
    EXPECT_EQ(cache.CreateRecord("System"), 1u);
    std::filesystem::current_path(other.path);
    EXPECT_TRUE(cache.Save());
    std::filesystem::current_path(previous);
    EXPECT_EQ(ReadAll(dir / "LPDB.txt"), "[1]\r\nEnabled=1\r\nLastID=1001\r\nProgramId=System\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(other / "LPDB.txt"));
}

TEST(StoreFile, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    TempDir dir;
    const std::string folder = dir / "store";
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/LPDB.txt";
    const std::string original = "[1]\nProgramId=System\nLastID=1001\n";
    WriteAll(file, original);
    ::chmod(dir.path.c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    EXPECT_TRUE(storetest::RunUnprivileged([&] {
        CCache cache;
        if (!cache.Load(file) || cache.CreateRecord("RavikBadge") == 0) return false;
        return !cache.Save() && !cache.GetLastError().empty();
    }));
    EXPECT_EQ(ReadAll(file), original);
    EXPECT_EQ(storetest::TemporaryFiles(folder), std::vector<std::string>{});
}

TEST(StoreFile, SaveAfterTheFolderDisappearedFailsAndKeepsTheFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "store");
    const std::string original = "[1]\nProgramId=System\n";
    WriteAll(dir / "store/LPDB.txt", original);
    CCache cache;
    ASSERT_TRUE(cache.Load(dir / "store/LPDB.txt"));
    cache.CreateRecord("RavikBadge");
    std::filesystem::rename(dir / "store", dir / "moved");
    EXPECT_FALSE(cache.Save());
    EXPECT_EQ(ReadAll(dir / "moved/LPDB.txt"), original);
    EXPECT_FALSE(std::filesystem::exists(dir / "store"));
}

TEST(StoreFile, AnUnreadableFileIsAFailedLoadAndIsNeverSavedOver) {
    TempDir dir;
    // A folder where the file should be: it opens but cannot be read.
    std::filesystem::create_directory(dir / "LPDB.txt");
    CCache cache;
    EXPECT_FALSE(cache.Load(dir / "LPDB.txt"));
    EXPECT_TRUE(cache.LoadFailed());
    EXPECT_FALSE(cache.GetLastError().empty());
    EXPECT_FALSE(cache.Save());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "LPDB.txt"));

    // A file without read permission.
    const std::string file = dir / "locked.txt";
    const std::string original = "[1]\nProgramId=System\n";
    WriteAll(file, original);
    ::chmod(dir.path.c_str(), 0777);
    ::chmod(file.c_str(), 0200);
    EXPECT_TRUE(storetest::RunUnprivileged([&] {
        CCache locked;
        return !locked.Load(file) && locked.LoadFailed() && !locked.Save();
    }));
    EXPECT_EQ(ReadAll(file), original);
}

TEST(StoreFile, AStoreThatWasNeverLoadedHasNoFileToSave) {
    CCache cache;
    cache.CreateRecord("System");
    EXPECT_FALSE(cache.Save());
}

TEST(StoreFile, SaveKeepsTheFileMode) {
    TempDir dir;
    WriteAll(dir / "s.txt", "[1]\n");
    ::chmod((dir / "s.txt").c_str(), 0600);
    CCache cache;
    ASSERT_TRUE(cache.Load(dir / "s.txt"));
    ASSERT_TRUE(cache.Save());
    struct stat st;
    ASSERT_EQ(::stat((dir / "s.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
