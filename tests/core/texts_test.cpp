#include "core/texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "utils_tempdir.h"

namespace {

using services_test::ScopedChdir;
using services_test::TempDir;
using services_test::WriteFile;

struct OverrideCase {
    const char* name;
    const char* ini;
    int id;
    bool found;
    const char* text;
};

class StringTableLoad : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(StringTableLoad, ReadsOnlyTheCorvelSectionLiterally) {
    TempDir dir;
    WriteFile(dir / "texts.ini", GetParam().ini);
    CStringTable table;
    ASSERT_TRUE(table.Load(dir / "texts.ini", "Corvel"));
    std::string text = "unchanged";
    EXPECT_EQ(table.FindById(GetParam().id, text), GetParam().found);
    EXPECT_EQ(text, GetParam().found ? GetParam().text : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringTableLoad,
    ::testing::Values(
        OverrideCase{"Override", "[Corvel]\n62650=Already running\n", 62650, true, "Already running"},
        OverrideCase{"OtherSection", "[General]\n62650=Already running\n", 62650, false, ""},
        OverrideCase{"SectionInWrongCase", "[corvel]\n62650=Already running\n", 62650, false, ""},
        OverrideCase{"BeforeAnySection", "62650=Already running\n[Corvel]\n", 62650, false, ""},
        OverrideCase{"LaterLineWins", "[Corvel]\n62650=first\r\n62650=second\r\n", 62650, true, "second"},
        OverrideCase{"BlankBeforeEquals", "[Corvel]\n62650 =text\n", 62650, false, ""},
        OverrideCase{"ValueKeptUntrimmed", "[Corvel]\n  62650= a = b \n", 62650, true, " a = b "},
        OverrideCase{"CommentAndNoEquals", "[Corvel]\n;62650=comment\n62650 no equals\n", 62650, false, ""},
        OverrideCase{"BracketWithoutCloseKeepsSection", "[Corvel]\n[Other\n62650=kept\n", 62650, true,
                     "kept"},
        OverrideCase{"LastLineWithoutLineEnd", "[Corvel]\n103=read\n62650=not read", 62650, false, ""},
        OverrideCase{"LineBeforeTheUnendedOne", "[Corvel]\n103=read\n62650=not read", 103, true, "read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringTable, MissingFileLeavesTheTableEmpty) {
    TempDir dir;
    WriteFile(dir / "texts.ini", "[Corvel]\n1=one\n");
    CStringTable table;
    ASSERT_TRUE(table.Load(dir / "texts.ini", "Corvel"));
    EXPECT_FALSE(table.Load(dir / "missing.ini", "Corvel"));
    std::string text;
    EXPECT_FALSE(table.FindById(1, text));
}

TEST(StringTable, ReadLinesSkipsEmptyLinesAcrossChunks) {
    TempDir dir;
    std::string longLine(70000, 'x');  // longer than one read chunk
    WriteFile(dir / "lines.txt", "a\r\n\r\n" + longLine + "\nb\rtail");
    std::vector<std::string> lines;
    ASSERT_TRUE(CStringTable::ReadLines(dir / "lines.txt", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", longLine, "b"}));
}

TEST(ResourceString, TableTextsAndUnknownIds) {
    EXPECT_EQ(GetResourceString(10154), "RF Reader IP");
    EXPECT_EQ(GetResourceString(62650), "One Instance of Vava Programmer is already running!");
    EXPECT_EQ(GetResourceString(251), "");  // named, but without an English text
    EXPECT_EQ(GetResourceString(-5), "");   // in neither source
    // Escapes in table texts become control characters.
    EXPECT_EQ(GetResourceString(214), "Set Inputs\n Name");
}

// Makes the process's first text calls from eight threads at once, in a folder whose ini
// overrides a text; true when each of them, and a call after the file changed, gives the
// override (the file is read once: a change takes effect at the next start only). A wrong text
// is written to standard error.
bool FirstCallsSeeTheOverrides() {
    TempDir dir;
    WriteFile(dir / "Vava Programmer.ini", "[Corvel]\n62808=Log in first\\tplease\n");
    std::vector<std::string> seen(8);
    {
        ScopedChdir inDir(dir.Path());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = GetResourceString(62808); });
        for (auto& thread : threads) thread.join();
        WriteFile(dir / "Vava Programmer.ini", "[Corvel]\n62808=changed\n");
        seen.push_back(GetResourceString(62808));
    }
    bool allSeen = true;
    for (const auto& text : seen) {
        if (text == "Log in first\tplease") continue;
        std::fprintf(stderr, "text 62808 read as \"%s\"\n", text.c_str());
        allSeen = false;
    }
    return allSeen;
}

// The first call must be this process's first: the check runs in a fresh run of this program
// (a "threadsafe" death test starts it anew for this test alone), whatever ran here before.
TEST(ResourceString, FirstCallsFromSeveralThreadsAllSeeTheOverrides) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstCallsSeeTheOverrides() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Conversions are filled in order from the values; the text itself is never a printf format.
TEST(ResourceString, FillTextTakesValuesInOrder) {
    struct {
        const char* text;
        std::initializer_list<std::string_view> values;
        const char* filled;
    } cases[] = {
        {"Number of devices can't exceed %d.", {"64"}, "Number of devices can't exceed 64."},
        {"group %s of rule %s", {"G1", "R1"}, "group G1 of rule R1"},
        {"%u%i", {"1", "2"}, "12"},
        // A value is inserted as it stands, even when it holds a conversion itself.
        {"name %s.", {"%s%d"}, "name %s%d."},
        // An override with more conversions than values keeps the rest as written.
        {"%s %s %n %d", {"a"}, "a %s %n %d"},
        {"100%% of %d", {"5"}, "100% of 5"},
        {"ends with %", {}, "ends with %"},
    };
    for (const auto& c : cases) EXPECT_EQ(FillText(c.text, c.values), c.filled) << c.text;
}

}  // namespace
