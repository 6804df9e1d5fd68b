// The ini file of the last page shown: WriteProfileInt changes only its key's line and keeps
// every other byte (line ends, other sections, an unended last line); GetProfileInt reads it back.
#include "core/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "core/files.h"
#include "utils_tempdir.h"

using services_test::ReadFile;
using services_test::TempDir;
using services_test::WriteFile;

TEST(Profile, WriteChangesOnlyItsLine) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char* after;
    };
    const Case cases[] = {
        {"no file", nullptr, "[General]\r\nLastPage=3\r\n"},
        {"other section, LF", "[Corvel]\n62810=Sign in\n",
         "[Corvel]\n62810=Sign in\n[General]\nLastPage=3\n"},
        {"key in another case, blanks", "[general]\r\n lastpage = 7\r\nOther=1\r\n",
         "[general]\r\nLastPage=3\r\nOther=1\r\n"},
        {"unended last line of another section", "[Corvel]\r\n62810=Sign in",
         "[General]\r\nLastPage=3\r\n[Corvel]\r\n62810=Sign in"},
        {"unended last line of the section", "[General]\nA=1\nB=2", "[General]\nA=1\nLastPage=3\nB=2"},
        {"unended header", "[General]", "[General]\r\nLastPage=3\r\n"},
        {"mixed ends, blank line kept", "[General]\r\nX=1\r\n\r\n[Corvel]\n1=a\n",
         "[General]\r\nX=1\r\nLastPage=3\r\n\r\n[Corvel]\n1=a\n"},
        {"key only in another section", "[Corvel]\r\nLastPage=1\r\n[General]\r\n",
         "[Corvel]\r\nLastPage=1\r\n[General]\r\nLastPage=3\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string ini = dir / "Vava Programmer.ini";
        if (c.before) WriteFile(ini, c.before);
        ASSERT_TRUE(Ravik2::WriteProfileInt("General", "LastPage", 3, ini)) << c.name;
        EXPECT_EQ(ReadFile(ini), c.after) << c.name;
        EXPECT_EQ(Ravik2::GetProfileInt("General", "LastPage", -5, ini), 3) << c.name;
        EXPECT_FALSE(std::filesystem::exists(ini + ".tmp")) << c.name;
    }
}

TEST(Profile, NothingWrittenOverAnUnreadableFile) {
    TempDir dir;
    const std::string ini = dir / "Vava Programmer.ini";
    std::filesystem::create_directory(ini);
    EXPECT_FALSE(Ravik2::WriteProfileInt("General", "LastPage", 3, ini));
    EXPECT_TRUE(std::filesystem::is_directory(ini));
    EXPECT_EQ(Ravik2::GetProfileInt("General", "LastPage", 7, ini), 7);
    EXPECT_FALSE(Ravik2::WriteProfileInt("General", "LastPage", 1, dir / "missing/dir.ini"));
}

TEST(Profile, ReadSignedDecimal) {
    struct Case {
        const char* content;
        int expected;
    };
    const Case cases[] = {
        {"[General]\r\nLastPage=-1\r\n", -1},
        {"[ general ]\n lastpage = 9 \n", 9},
        {"[General]\nLastPage=abc\n", 0},
        {"[General]\nLastPage=4x\n", 4},
        {"[General]\nLastPage=99999999999\n", 2147483647},
        {"[General]\nOther=1\n[Corvel]\nLastPage=2\n", 42},
        {"[Corvel]\r\n1=a\r\n[General]\r\nLastPage=5", 5},
        {"", 42},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string ini = dir / "a.ini";
        WriteFile(ini, c.content);
        EXPECT_EQ(Ravik2::GetProfileInt("General", "LastPage", 42, ini), c.expected) << c.content;
    }
    TempDir dir;
    EXPECT_EQ(Ravik2::GetProfileInt("General", "LastPage", 42, dir / "none.ini"), 42);
}

// A rewrite keeps what the file is: its mode, a symlink as a link (the target is written), and
// a read-only file unchanged (false, logged).
TEST(Profile, WriteKeepsTheFileItself) {
    TempDir dir;
    const std::string ini = dir / "Vava Programmer.ini";
    const std::string content = "[General]\nLastPage=1\n";

    WriteFile(ini, content);
    ASSERT_EQ(chmod(ini.c_str(), 0600), 0);
    ASSERT_TRUE(Ravik2::WriteProfileInt("General", "LastPage", 2, ini));
    EXPECT_EQ(std::filesystem::status(ini).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(ini), "[General]\nLastPage=2\n");

    const std::string target = dir / "real.ini";
    std::filesystem::remove(ini);
    WriteFile(target, content);
    std::filesystem::create_symlink(target, ini);
    ASSERT_TRUE(Ravik2::WriteProfileInt("General", "LastPage", 3, ini));
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(ReadFile(target), "[General]\nLastPage=3\n");

    std::filesystem::remove(ini);
    WriteFile(ini, content);
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    services_test::ScopedTestLog log;
    EXPECT_FALSE(Ravik2::WriteProfileInt("General", "LastPage", 4, ini));
    EXPECT_EQ(ReadFile(ini), content);
    EXPECT_NE(log.Output().find("read-only"), std::string::npos) << log.Output();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // no temporary left
}

// The current folder's path may be longer than any fixed buffer.
TEST(Profile, FilePathOfADeepFolder) {
    TempDir dir;
    std::string deep = dir.Path();
    while (deep.size() < 310) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    services_test::ScopedChdir inside(deep);
    EXPECT_EQ(Ravik2::GetFilePath("Vava Programmer.ini"), deep + "/Vava Programmer.ini");
    EXPECT_EQ(Ravik2::GetFilePath("LPLogs/LP.log"), deep + "/LPLogs/LP.log");
}
