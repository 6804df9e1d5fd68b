// The string value class, the string array, the directory helper and the id sort.
#include "core/lpstring.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store_util.h"

TEST(AnsiString, TrimSliceReplaceInsertRemove) {
    CAnsiString s = CAnsiString::FromStdString("a   ");
    s.TrimRight(' ');
    EXPECT_EQ(s.Str(), "a");
    s = CAnsiString::FromStdString("xxxx");
    s.TrimLeft('x');
    EXPECT_EQ(s.Str(), "");
    s = CAnsiString::FromStdString("xxab");
    s.TrimLeft('x');
    EXPECT_EQ(s.Str(), "ab");

    const CAnsiString abc = CAnsiString::FromCString("abc");
    EXPECT_EQ(abc.Right(5).Str(), "abc");
    EXPECT_EQ(abc.Right(2).Str(), "bc");
    EXPECT_EQ(abc.Mid(-2, 2).Str(), "ab");
    EXPECT_EQ(abc.Mid(1, 100).Str(), "bc");
    EXPECT_EQ(abc.Mid(5, 1).Str(), "");
    EXPECT_EQ(abc.Left(2).Str(), "ab");
    EXPECT_EQ(CAnsiString::FromCString(nullptr).Str(), "");

    struct Case {
        const char *text, *from, *to, *result;
        int count;
    } cases[] = {
        {"aab", "ab", "b", "ab", 1},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"abc", "", "x", "abc", 0},
        {"a.b.c", ".", "", "abc", 2},
    };
    for (const Case& c : cases) {
        CAnsiString t = CAnsiString::FromCString(c.text);
        EXPECT_EQ(t.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_EQ(t.Str(), c.result) << c.text;
    }

    s = CAnsiString::FromCString("ac");
    s.Insert(1, "b");
    s.Insert(99, "d");
    s.Insert(-1, "z");
    EXPECT_EQ(s.Str(), "abcd");
    s = CAnsiString::FromCString("a,b,,c");
    EXPECT_EQ(s.Remove(','), 3);
    EXPECT_EQ(s.Str(), "abc");
    s.MakeUpper();
    EXPECT_EQ(s.Str(), "ABC");
    s.MakeLower();
    EXPECT_EQ(s.Str(), "abc");
}

TEST(AnsiString, FormattingIsCutAt1023Characters) {
    const std::string longText(2000, 'x');
    CAnsiString s;
    s.Format("%s", longText.c_str());
    EXPECT_EQ(s.Str(), std::string(1023, 'x'));
    EXPECT_EQ(CAnsiString::FormatNew("%d-%s", 7, "a").Str(), "7-a");
}

TEST(StringArray, FindIsExact) {
    CStringArrayEx names;
    names.Add("lp.log");
    names.Add("LP.log");
    EXPECT_EQ(names.Find("LP.log"), 1);
    EXPECT_EQ(names.Find("Lp.log"), -1);
}

TEST(DirectoryWrapper, FilesAndListings) {
    storetest::TempDir dir;
    storetest::WriteAll(dir / "a.txt", "12345");
    EXPECT_TRUE(CDirectoryWrapper::MakeDirectory(dir / "sub"));
    EXPECT_FALSE(CDirectoryWrapper::MakeDirectory(dir / "sub"));
    EXPECT_EQ(CDirectoryWrapper::GetFileSize(dir / "a.txt"), 5);
    EXPECT_EQ(CDirectoryWrapper::GetFileSize(dir / "none"), -1);
    EXPECT_EQ(CDirectoryWrapper::GetAccessTime(dir / "none"), -1);
    EXPECT_GT(CDirectoryWrapper::GetAccessTime(dir / "a.txt"), 0);
    EXPECT_TRUE(CDirectoryWrapper::IsDirectory(dir / "sub"));
    EXPECT_FALSE(CDirectoryWrapper::IsDirectory(dir / "a.txt"));
    EXPECT_TRUE(CDirectoryWrapper::IsRegularFile(dir / "a.txt"));
    EXPECT_FALSE(CDirectoryWrapper::IsRegularFile(dir / "none"));
    EXPECT_EQ(CDirectoryWrapper::GetMode(dir / "none"), 0);

    CStringArrayEx files;
    EXPECT_TRUE(CDirectoryWrapper::ListFiles(files, dir.path.string() + "/", true));
    EXPECT_EQ(files, CStringArrayEx{"a.txt"});
    CStringArrayEx all{"kept"};
    EXPECT_TRUE(CDirectoryWrapper::ListFiles(all, dir.path.string(), false));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (CStringArrayEx{".", "..", "a.txt", "kept", "sub"}));
    CStringArrayEx none{"kept"};
    EXPECT_FALSE(CDirectoryWrapper::ListFiles(none, dir / "missing", false));
    EXPECT_EQ(none, CStringArrayEx{"kept"});

    const std::string previous = CDirectoryWrapper::GetCurrentDirectory();
    EXPECT_TRUE(CDirectoryWrapper::ChangeDirectory(dir / "sub"));
    EXPECT_EQ(CDirectoryWrapper::GetCurrentDirectory(), dir / "sub");
    EXPECT_TRUE(CDirectoryWrapper::ChangeDirectory(previous));
}

TEST(Helpers, SortDWordArrayAndProductVersion) {
    CDWordArray values{3, 1, 4294967295u, 2};
    Ravik2::SortDWordArray(values, false);
    EXPECT_EQ(values, (CDWordArray{4294967295u, 3, 2, 1}));
    Ravik2::SortDWordArray(values, true);
    EXPECT_EQ(values, (CDWordArray{1, 2, 3, 4294967295u}));
    EXPECT_EQ(Ravik2::GetProductVersion(), "2, 0, 0, 35");
}
