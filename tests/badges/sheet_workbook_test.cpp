// .xls sheets read through the workbook reader program: the cells of workbooks python3-xlwt
// writes, damaged and unsupported files, a reader that fails, and the writes that cannot be
// made on this system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "badges/sheetreader.h"
#include "badges/spreadsheetfile.h"
#include "sheet_fixture.h"

namespace {

using namespace sheettest;
using Fields = std::vector<std::string>;

class SheetWorkbook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        ASSERT_TRUE(WriteWorkbooks(s_dir->path.string())) << "python3-xlwt is needed (scripts/deps)";
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Book(const std::string& name) { return *s_dir / name; }
    static Fields Row(CSpreadsheetFile& sheet, int32_t row) {
        Fields fields;
        sheet.ReadRow(fields, row);
        return fields;
    }
    static TempDir* s_dir;
    TempDir m_dir;
};
TempDir* SheetWorkbook::s_dir = nullptr;

TEST_F(SheetWorkbook, CellsOfEveryKind) {
    CSpreadsheetFile sheet(Book("badges.xls"), "Badges", false);
    ASSERT_TRUE(sheet.WasRead()) << sheet.GetLastError();
    EXPECT_TRUE(sheet.Exists());
    EXPECT_EQ(sheet.CurrentRow(), 1);
    ASSERT_EQ(sheet.GetTotalRows(), 4);  // the last row is read and nothing past it
    EXPECT_EQ(sheet.GetTotalColumns(), 8);
    std::vector<std::string> names;
    sheet.GetFieldNames(names);
    EXPECT_EQ(names, (Fields{"Name", "F2", "Id", "Number", "Price", "Day", "Moment", "Clock"}));
    EXPECT_EQ(Row(sheet, 2), (Fields{"J\xfcrgen \x80", " ", "00A1B2C3", "42", "3.25", "2024-03-01",
                                     "2024-03-01 10:30:15", "08:05:09"}));
    EXPECT_EQ(Row(sheet, 3), (Fields{"Ann", " ", " ", "-7", "0.1", " ", " ", " "}));
    EXPECT_EQ(Row(sheet, 4), (Fields{"Last", " ", " ", " ", " ", " ", " ", "end"}));
    std::string cell;
    EXPECT_TRUE(sheet.ReadCell(cell, "Clock", false, 4));
    EXPECT_EQ(cell, "end");
}

TEST_F(SheetWorkbook, SheetsByNameInAnyCase) {
    CSpreadsheetFile second(Book("badges.xls"), "SECOND sheet", false);
    ASSERT_EQ(second.GetTotalRows(), 2);
    EXPECT_EQ(Row(second, 2), Fields{"x1"});

    CSpreadsheetFile many(Book("badges.xls"), "many", false);
    ASSERT_EQ(many.GetTotalRows(), 4001);
    Fields column;
    ASSERT_TRUE(many.ReadColumn(1, column));
    for (int i = 1; i <= 4000; ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "string %04d", i);
        ASSERT_EQ(column[static_cast<size_t>(i)], expected);
    }
}

// A missing sheet fails as a failing SELECT does: false, nothing else changes. A file that is
// missing or cannot be opened says why.
TEST_F(SheetWorkbook, MissingSheetOrFile) {
    std::filesystem::create_directory(m_dir / "folder.xls");
    std::filesystem::create_symlink(m_dir / "loop.xls", m_dir / "loop.xls");
    const std::pair<std::string, std::string> cases[] = {
        {Book("badges.xls"), ""},
        {m_dir / "none.xls", "The workbook does not exist\n"},
        {m_dir / "folder.xls", "The workbook is no regular file\n"},
        {m_dir / "loop.xls", "The workbook cannot be opened: Too many levels of symbolic links\n"},
    };
    for (const auto& [path, error] : cases) {
        CSpreadsheetFile sheet(path, "Nowhere", true);
        EXPECT_FALSE(sheet.WasRead());
        EXPECT_EQ(sheet.GetTotalRows(), 0);
        EXPECT_FALSE(sheet.Exists());
        EXPECT_EQ(sheet.GetLastError(), error);
        EXPECT_TRUE(sheet.BackupRequested());  // no backup is tried after a failed read
    }
}

// One cell at IV65536: the blank cells before it are not made, yet every row reads whole.
TEST_F(SheetWorkbook, AFarCellMakesNoBlankCells) {
    const std::string path = m_dir / "far.xls";
    WriteAll(path + ".py",
             "import sys, xlwt\nbook = xlwt.Workbook()\nsheet = book.add_sheet('Badges')\n"
             "sheet.write(0, 0, 'Name')\nsheet.write(65535, 255, 'far')\nbook.save(sys.argv[1])\n");
    sheettest::Run("/usr/bin/python3 '" + path + ".py' '" + path + "'");
    // The reader walks all 16.7 million places of the range: under a sanitizer, on a loaded
    // machine, that may take longer than the program's own time-out.
    const Badges::Sheet::ReaderOptions patient{"", std::chrono::minutes(10)};
    Badges::Sheet::SheetTable table;
    std::string error;
    ASSERT_EQ(Badges::Sheet::ReadSheet(path, "Badges", patient, table, error),
              Badges::Sheet::ReadResult::kRead)
        << error;
    ASSERT_EQ(table.names.size(), 256u);
    EXPECT_EQ(table.names[255], "F256");
    ASSERT_EQ(table.rows.size(), 65535u);
    size_t cells = 0;
    for (const auto& row : table.rows) cells += row.size();
    EXPECT_EQ(cells, 256u);  // the last row only, up to its one cell
    EXPECT_EQ(table.rows.back().back(), "far");

    CSpreadsheetFile sheet(path, "Badges", false, patient);
    ASSERT_TRUE(sheet.WasRead()) << sheet.GetLastError();
    EXPECT_EQ(sheet.GetTotalRows(), 65536);
    std::string value;
    EXPECT_TRUE(sheet.ReadCell(value, 256, 65536));
    EXPECT_EQ(value, "far");
    EXPECT_EQ(Row(sheet, 2), Fields(256, " "));
}

TEST_F(SheetWorkbook, ACharacterWindows1252CannotHoldFailsTheRead) {
    CSpreadsheetFile sheet(Book("omega.xls"), "Badges", false);
    EXPECT_FALSE(sheet.WasRead());
    EXPECT_EQ(sheet.GetLastError(), "Error reading row\n");
    EXPECT_EQ(sheet.GetTotalRows(), 0);
    EXPECT_EQ(sheet.GetTotalColumns(), 0);
}

TEST_F(SheetWorkbook, FilesThatAreNoReadableWorkbook) {
    const std::string valid = ReadAll(Book("badges.xls"));
    std::string random;
    uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) random += static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    const std::pair<std::string, std::string> files[] = {
        {"zip.xls", std::string("PK\x03\x04\x14\x00\x00\x00", 8) + std::string(200, 'z')},
        {"csv.xls", "Name,Id\r\nAnn,01\r\n"},
        {"empty.xls", ""},
        {"truncated.xls", valid.substr(0, 1000)},
        {"random.xls", random},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        WriteAll(m_dir / name, bytes);
        paths.push_back(m_dir / name);
    }
    for (const std::string& path : paths) {
        CSpreadsheetFile sheet(path, "Badges", true);
        EXPECT_FALSE(sheet.WasRead()) << path;
        EXPECT_NE(sheet.GetLastError().find("not a readable .xls workbook"), std::string::npos)
            << path << ": " << sheet.GetLastError();
        EXPECT_EQ(sheet.GetTotalRows(), 0);
    }
}

// Byte-flipped copies of a valid workbook: each reads or fails with a text, and this process
// goes on (libfreexl overruns its buffers on some of them, in the reader program).
TEST_F(SheetWorkbook, DamagedCopiesReadOrFailWithAText) {
    const std::string valid = ReadAll(Book("badges.xls"));
    int failed = 0;
    for (size_t copy = 0; copy < 48; ++copy) {
        std::string damaged = valid;
        for (size_t flip = 0; flip < 8; ++flip)
            damaged[(copy * 7919 + flip * 104729) % damaged.size()] ^= 0x5A;
        const std::string path = m_dir / ("damaged" + std::to_string(copy) + ".xls");
        WriteAll(path, damaged);
        CSpreadsheetFile sheet(path, "Badges", false);
        if (sheet.WasRead()) {
            Fields fields;
            for (int32_t row = 1; row <= sheet.GetTotalRows(); ++row) EXPECT_TRUE(sheet.ReadRow(fields, row));
        } else {
            ++failed;
            EXPECT_EQ(sheet.GetTotalRows(), 0);
        }
    }
    EXPECT_GT(failed, 0);
}

// The reader program is replaced by scripts that misbehave.
TEST_F(SheetWorkbook, AReaderThatFailsGivesAFailedRead) {
    struct Case {
        std::string script, error;
    };
    const Case cases[] = {
        {"kill -SEGV $$", "The workbook reader stopped on signal 11 (the file is damaged)\n"},
        {"echo garbage", "The workbook reader gave malformed output\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 2 2\\n0 0 1:a0 1 1:b'", "The workbook reader gave malformed output\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 1 1\\n0 0 1:aEND\\n'; exit 3",
         "The workbook reader failed with exit code 3\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 1 257\\n'", "The workbook reader gave malformed output\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 2 2\\n1 0 1:a0 1 1:bEND\\n'",
         "The workbook reader gave malformed output\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 2 2\\n0 2 1:aEND\\n'", "The workbook reader gave malformed output\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 0 0\\n0 0 1:aEND\\n'", "The workbook reader gave malformed output\n"},
        {"printf 'CORVEL-XLS 2\\nSHEET 2 2\\n0 0 1:aERROR cell 8\\n'",
         "The workbook is damaged: its cell cannot be read (libfreexl error -8)\n"},
        {"exec sleep 600", "The workbook reader gave no answer within 200 ms\n"},
        {"while :; do :; done", "The workbook reader used up its 1000 ms of processor time\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string program = m_dir / ("reader" + std::to_string(index++));
        WriteAll(program, "#!/bin/sh\n" + c.script + "\n");
        ::chmod(program.c_str(), 0755);
        // The reader that never answers is waited for briefly and the one that spins may use a
        // second of processor time; the others have the usual limits, which a loaded machine
        // does not shorten (processor time is counted for the reader alone).
        Badges::Sheet::ReaderOptions options{program};
        if (c.script.rfind("exec sleep", 0) == 0) options.wait = std::chrono::milliseconds(200);
        if (c.script.rfind("while", 0) == 0) options.timeout = std::chrono::milliseconds(1000);
        CSpreadsheetFile sheet(Book("badges.xls"), "Badges", false, options);
        EXPECT_FALSE(sheet.WasRead()) << c.script;
        EXPECT_EQ(sheet.GetLastError(), c.error) << c.script;
        EXPECT_EQ(sheet.GetTotalRows(), 0);
    }
    CSpreadsheetFile none(Book("badges.xls"), "Badges", false, {m_dir / "no-such-reader"});
    EXPECT_FALSE(none.WasRead());
    EXPECT_NE(none.GetLastError().find("cannot be started"), std::string::npos);
}

TEST_F(SheetWorkbook, EveryWriteFailsAndLeavesTheFileAsItWas) {
    const std::string path = m_dir / "book.xls";
    WriteAll(path, ReadAll(Book("badges.xls")));
    const std::string before = ReadAll(path);
    CSpreadsheetFile sheet(path, "Badges", true);
    ASSERT_TRUE(sheet.WasRead());
    EXPECT_FALSE(sheet.BackupRequested());  // the backup sheet cannot be written
    const std::string kText = "Writing workbooks is not supported on this system\n";
    const std::pair<std::function<bool()>, std::string> writes[] = {
        {[&] { return sheet.Commit(); }, kText},
        {[&] { return sheet.DeleteSheet(); }, kText},
        {[&] { return sheet.DeleteSheet("Second Sheet"); }, kText},
        {[&] { return sheet.UpdateRows({"a"}, {"b"}); }, kText},
        {[&] { return sheet.AddRow({"Bob"}); }, kText},
        {[&] { return sheet.AddCell("x", 1, 2); }, kText},
        {[&] { return sheet.AddHeaderRow({"Extra"}, false); }, "Problems with adding headers\n"},
    };
    for (const auto& [write, text] : writes) {
        EXPECT_FALSE(write());
        EXPECT_EQ(sheet.GetLastError(), text);
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));

    // A failed save keeps the change in memory (the header grew); reading the sheet again drops it.
    EXPECT_EQ(sheet.GetTotalColumns(), 9);
    ASSERT_TRUE(sheet.RollBack());
    EXPECT_EQ(sheet.GetTotalColumns(), 8);

    // Workbook rows keep to the field names; an empty cell is one blank, and a row holds them all.
    sheet.BeginTransaction();
    EXPECT_FALSE(sheet.AddRow({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(sheet.GetLastError(),
              "Number of columns to be added cannot be greater than the number of fields\n");
    EXPECT_FALSE(sheet.AddHeaderRow({"Name"}, false));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:Name\n");
    ASSERT_TRUE(sheet.AddRow({"Bob", ""}, 0, false));
    EXPECT_EQ(Row(sheet, 5), (Fields{"Bob", " ", " ", " ", " ", " ", " ", " "}));
    ASSERT_TRUE(sheet.RollBack());
    EXPECT_EQ(sheet.GetTotalRows(), 4);
}

TEST_F(SheetWorkbook, ConvertsBetweenWorkbookAndText) {
    const std::string path = m_dir / "conv.xls";
    WriteAll(path, ReadAll(Book("badges.xls")));
    CSpreadsheetFile book(path, "Second Sheet", false);
    ASSERT_TRUE(book.Convert(";"));
    EXPECT_EQ(ReadAll(m_dir / "conv.csv"), "\"Code\"\r\n\"x1\"\r\n");
    EXPECT_FALSE(book.Convert(";"));  // the text file holds data now
    EXPECT_EQ(ReadAll(m_dir / "conv.csv"), "\"Code\"\r\n\"x1\"\r\n");

    CSpreadsheetFile text(m_dir / "conv.csv", ";", false);
    EXPECT_FALSE(text.Convert("Sheet1"));
    EXPECT_EQ(text.GetLastError(), "Writing workbooks is not supported on this system\n");
    EXPECT_EQ(ReadAll(path), ReadAll(Book("badges.xls")));
}

}  // namespace
