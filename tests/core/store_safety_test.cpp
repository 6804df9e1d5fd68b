// The store's files against other writers: two stores of one folder saved at once, names
// planted by another user, the copies kept of damaged loads and of another program's version,
// a byte-order mark, one holder per store file whatever name reaches it; and a check that only
// the one file writer makes files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "core/cache.h"
#include "core/filewriter.h"
#include "store_util.h"

using storetest::ReadAll;
using storetest::TempDir;
using storetest::WriteAll;

namespace {

// A store of n badges whose names carry the tag, in the file form a save gives back.
std::string StoreText(const std::string& tag, int badges) {
    std::string text = "[1]\r\nAdminPassword=x" + tag + "\r\nGroups=\r\nProgramId=System\r\n\r\n";
    for (int i = 0; i < badges; ++i)
        text.append("[")
            .append(std::to_string(1000 + i))
            .append("]\r\nGroups=\r\nName=")
            .append(tag)
            .append(std::to_string(i))
            .append("\r\nProgramId=RavikBadge\r\n\r\n");
    return text;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

}  // namespace

// Two programs saving two stores of one folder at the same moments: each file ends as its
// own store (a shared temporary name swaps them or leaves one store in both files).
TEST(StoreSafety, TwoStoresOfOneFolderSavedAtOnceKeepTheirOwnBytes) {
    TempDir dir;
    const std::string texts[2] = {StoreText("a", 3000), StoreText("b", 3000)};
    const std::string files[2] = {dir / "one.txt", dir / "two.txt"};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        WriteAll(files[i], texts[i]);
        children[i] = ::fork();
        if (children[i] == 0) {
            CCache cache;
            bool ok = cache.Load(files[i]);
            for (int n = 0; ok && n < 60; ++n) ok = cache.Save() && ReadAll(files[i]) == texts[i];
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadAll(files[0]), texts[0]);
    EXPECT_EQ(ReadAll(files[1]), texts[1]);
}

// What another user who may write in the folder plants under the old temporary name is never
// followed, reused or in the way: the store is written, ours and the owner's alone.
TEST(StoreSafety, APlantedTemporaryNameIsNeitherFollowedNorReused) {
    enum Plant { Link, OpenFile, Folder };
    for (Plant plant : {Link, OpenFile, Folder}) {
        SCOPED_TRACE(plant);
        TempDir dir;
        ::chmod(dir.path.c_str(), 0777);
        const std::string store = dir / "LPDB.txt", planted = dir / "LPDB.tmp";
        const std::string victim = dir / "victim.txt";
        WriteAll(victim, "the operator's own file\n");
        ASSERT_TRUE(storetest::RunUnprivileged([&] {
            if (plant == Link) return ::symlink(victim.c_str(), planted.c_str()) == 0;
            if (plant == Folder) return ::mkdir(planted.c_str(), 0777) == 0;
            const int fd = ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
        }));
        const int kept = plant == OpenFile ? ::open(planted.c_str(), O_RDONLY) : -1;
        WriteAll(store, StoreText("x", 1));
        ::chmod(store.c_str(), 0640);

        CCache cache;
        ASSERT_TRUE(cache.Load(store));
        ASSERT_TRUE(cache.SetString(1, "AdminPassword", "secret"));
        ASSERT_TRUE(cache.Save()) << cache.GetLastError();

        EXPECT_NE(ReadAll(store).find("AdminPassword=secret"), std::string::npos);
        const struct stat info = StatOf(store);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(ReadAll(victim), "the operator's own file\n");
        if (kept >= 0) {
            char byte;
            EXPECT_EQ(::read(kept, &byte, 1), 0) << "the planted file got the store";
            ::close(kept);
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path, error))
            EXPECT_EQ(entry.path().extension() == ".tmp" && entry.path().filename() != "LPDB.tmp", false)
                << entry.path();
    }
}

// Each damaged load keeps the file as it was; an earlier copy is never written over.
TEST(StoreSafety, EveryDamagedLoadKeepsItsOwnCopy) {
    TempDir dir;
    const std::string store = dir / "LPDB.txt";
    const std::string first = StoreText("x", 5) + "stray one\r\n[5]\r\nName=a\r\n";
    const std::string second = StoreText("x", 5) + "stray two\r\n[6]\r\nName=b\r\n";
    std::string copies[2];
    for (int i = 0; i < 2; ++i) {
        WriteAll(store, i == 0 ? first : second);
        CCache cache;
        ASSERT_TRUE(cache.Load(store));
        ASSERT_TRUE(cache.GetLoadDamage().Any());
        std::string reason;
        ASSERT_TRUE(cache.KeepLoadedFile(copies[i], reason)) << reason;
    }
    EXPECT_EQ(copies[0], store + ".bak");
    EXPECT_EQ(copies[1], store + ".bak.2");
    EXPECT_EQ(ReadAll(copies[0]), first);
    EXPECT_EQ(ReadAll(copies[1]), second);
    EXPECT_EQ(StatOf(copies[1]).st_mode & 07777, 0600u);
}

// A byte-order mark in front is read past; a store without its System record says so.
TEST(StoreSafety, AByteOrderMarkIsReadPastAndAMissingSystemRecordIsTold) {
    TempDir dir;
    const std::string store = dir / "LPDB.txt";
    WriteAll(store, "\xEF\xBB\xBF[1]\r\nAdminPassword=own\r\nProgramId=System\r\nUseDhcp=1\r\n\r\n");
    CCache cache;
    ASSERT_TRUE(cache.Load(store));
    std::string password;
    EXPECT_TRUE(cache.GetStdString(1, "AdminPassword", password));
    EXPECT_EQ(password, "own");
    EXPECT_FALSE(cache.GetLoadDamage().Any());

    WriteAll(store, "[7]\r\nName=x\r\nProgramId=Group\r\n\r\n");
    CCache without;
    ASSERT_TRUE(without.Load(store));
    EXPECT_TRUE(without.GetLoadDamage().noSystem);
    EXPECT_TRUE(without.GetLoadDamage().Any());
}

// One holder per store file: a second name of the file (a hard link in another folder) finds
// it held, and so does its own name after the holder's saves.
TEST(StoreSafety, OneHolderPerStoreFileWhateverNameReachesIt) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "a");
    std::filesystem::create_directory(dir.path / "b");
    const std::string store = dir / "a/LPDB.txt", link = dir / "b/LPDB.txt";
    WriteAll(store, StoreText("x", 2));
    ASSERT_EQ(::link(store.c_str(), link.c_str()), 0);
    CCache holder;
    ASSERT_TRUE(holder.Load(store));
    int error = 0;
    ASSERT_EQ(holder.HoldFile(error), CFileLock::Result::Owned);
    CCache other;
    other.SetFileName(link);
    EXPECT_EQ(other.HoldFile(error), CFileLock::Result::Held);

    holder.SetString(1, "AdminPassword", "changed");
    ASSERT_TRUE(holder.Save());
    CCache again;
    again.SetFileName(store);
    EXPECT_EQ(again.HoldFile(error), CFileLock::Result::Held) << "the saved file is held too";
    holder.ReleaseFile();
    EXPECT_EQ(again.HoldFile(error), CFileLock::Result::Owned);
}

// Another program's change of the file since the store last read or wrote it is kept beside
// the store and told once; the store's own save goes on.
TEST(StoreSafety, AnotherProgramsEditIsKeptBesideTheStoreAndTold) {
    TempDir dir;
    const std::string store = dir / "LPDB.txt";
    WriteAll(store, StoreText("x", 2));
    CCache cache;
    ASSERT_TRUE(cache.Load(store));
    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(cache.TakeOutsideChange(), "");

    const std::string edited = StoreText("x", 2) + "[99]\r\nName=by a script\r\nProgramId=Group\r\n\r\n";
    WriteAll(store, edited);
    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(cache.TakeOutsideChange(), store + ".other");
    EXPECT_EQ(ReadAll(store + ".other"), edited);
    EXPECT_EQ(ReadAll(store), StoreText("x", 2));
    EXPECT_EQ(cache.TakeOutsideChange(), "") << "told once";
    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(cache.TakeOutsideChange(), "") << "the store's own write is no change";
}

// Every file the programs and the test kit write goes through core's one file writer: no
// other code opens a file for writing, makes one, or renames one over another.
TEST(StoreSafety, OnlyTheFileWriterMakesFiles) {
    const std::regex writes(
        R"(std::ofstream|std::fstream|fopen\([^;]*"[wa]|O_CREAT|O_TRUNC|QSaveFile|WriteOnly|[^a-z_]rename\(|mkstemp|renameat)");
    // The log appends and rotates its own series; locks make their lock files.
    const std::vector<std::string> allowed = {"core/filewriter.cpp", "core/log.cpp", "core/lock.cpp"};
    const std::filesystem::path root = CORVEL_SOURCE_DIR;
    for (const char* folder : {"core", "image", "comm", "report", "controls", "rules", "badges", "devices",
                               "shell", "tests/tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string relative = std::filesystem::relative(entry.path(), root).string();
            const std::string extension = entry.path().extension().string();
            if ((extension != ".cpp" && extension != ".h") ||
                std::find(allowed.begin(), allowed.end(), relative) != allowed.end())
                continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                EXPECT_FALSE(std::regex_search(line, writes)) << relative << ":" << number << ": " << line;
        }
    }
}
