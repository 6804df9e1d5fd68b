// The spreadsheet file's operations in text mode: writing, the file it leaves, transactions,
// backups, cells and columns, and saves that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "badges/spreadsheetfile.h"
#include "sheet_fixture.h"

namespace {

using namespace sheettest;
using Fields = std::vector<std::string>;

// Nothing here looks at whether the read succeeded, so callers judge by the fields alone. Rows are
// numbered from 1, and the header is row 1.
Fields Row(CSpreadsheetFile& sheet, int32_t row) {
    Fields fields;
    sheet.ReadRow(fields, row);
    return fields;
}

TEST(SheetOps, ValuesWithQuotesAndSeparatorsRoundTrip) {
    TempDir dir;
    // The cells hold what a naive writer or splitter breaks on: the separator, quotes, the
    // sequence "," that also stands between two quoted fields, empty cells, and two bytes that are
    // not valid UTF-8 and must pass through unchanged.
    const Rows table = {{"Name", "Id", "Note"},
                        {"Smith, John", "00A1B2C3", ""},
                        {"say \"hi\"", "\",\"", "a\",\"b"},
                        {"", "", "\xfc\x80"}};
    {
        // The inner scope destroys the writer before the file is read back, so the second object
        // can only get its rows from the disk.
        CSpreadsheetFile sheet(dir / "out.csv", ",", false);
        sheet.BeginTransaction();
        for (const Fields& row : table) ASSERT_TRUE(sheet.AddRow(row));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));  // nothing written before Commit
        ASSERT_TRUE(sheet.Commit());
        EXPECT_FALSE(sheet.InTransaction());
    }
    // The first 26 bytes are the 18 of the quoted header, the 2 of the CRLF and the 6 of "Smith
    // with its opening quote.
    EXPECT_EQ(ReadAll(dir / "out.csv").substr(0, 26), "\"Name\",\"Id\",\"Note\"\r\n\"Smith");
    // An independent reader comes first: a quoting mistake shared by the class's own writer and
    // reader would still pass the round trip below.
    EXPECT_EQ(PythonCsv(dir / "out.csv"), table);
    CSpreadsheetFile back(dir / "out.csv", ",", false);
    ASSERT_EQ(back.GetTotalRows(), 4);
    for (int32_t row = 1; row <= 4; ++row) EXPECT_EQ(Row(back, row), table[static_cast<size_t>(row) - 1]);
}

TEST(SheetOps, AMissingFileIsEmptyAndTheFirstSaveCreatesIt) {
    TempDir dir;
    CSpreadsheetFile sheet(dir / "new.csv", ",", true);
    EXPECT_FALSE(sheet.WasRead());
    EXPECT_EQ(sheet.GetTotalRows(), 0);
    EXPECT_EQ(sheet.GetLastError(), "Error in opening file\n");
    EXPECT_FALSE(sheet.Exists());
    ASSERT_TRUE(sheet.Commit());
    EXPECT_EQ(ReadAll(dir / "new.csv"), "");
    ASSERT_TRUE(sheet.AddHeaderRow({"Name", "Id"}, false));
    EXPECT_EQ(ReadAll(dir / "new.csv"), "\"Name\",\"Id\"\r\n");
    // The backup was asked for on opening, when there was no file to copy, and the later saves do
    // not make one either.
    EXPECT_FALSE(std::filesystem::exists(dir / "new.csv.bak"));
}

TEST(SheetOps, BackupTransactionAndRollBack) {
    TempDir dir;
    const std::string original = "Name,Id\r\nAnn,01\r\n";
    WriteAll(dir / "badges.csv", original);
    CSpreadsheetFile sheet(dir / "badges.csv", ",", true);
    EXPECT_TRUE(sheet.BackupRequested());
    // The copy keeps the old extension and the rows (written in the class's own quoting).
    EXPECT_EQ(ReadAll(dir / "badges.csv.bak"), original);
    EXPECT_EQ(sheet.CurrentRow(), 1);

    sheet.BeginTransaction();
    ASSERT_TRUE(sheet.AddRow({"Bob", "02"}));
    // Column 1 of row 2 is Ann's name, so the roll-back has both an added row and an overwritten
    // cell to undo.
    ASSERT_TRUE(sheet.AddCell("Zed", 1, 2));
    EXPECT_EQ(ReadAll(dir / "badges.csv"), original);
    ASSERT_TRUE(sheet.RollBack());
    EXPECT_FALSE(sheet.InTransaction());
    EXPECT_EQ(sheet.GetTotalRows(), 2);
    EXPECT_EQ(Row(sheet, 2), (Fields{"Ann", "01"}));

    // Outside a transaction every change is saved at once.
    ASSERT_TRUE(sheet.AddRow({"Cy", "03"}, 2, false));
    // Without the replace flag the new row goes in front of the old row 2. Only the new row is
    // quoted; untouched rows keep the text they were read with.
    EXPECT_EQ(ReadAll(dir / "badges.csv"), "Name,Id\r\n\"Cy\",\"03\"\r\nAnn,01\r\n");
    // With the flag set, Di takes Cy's place, so the table stays at three rows.
    ASSERT_TRUE(sheet.AddRow({"Di", "04"}, 2, true));
    EXPECT_EQ(Row(sheet, 2), (Fields{"Di", "04"}));
    // RollBack restores from the file on disk, so removing it leaves nothing to return to.
    std::filesystem::remove(dir / "badges.csv");
    EXPECT_FALSE(sheet.RollBack());
    EXPECT_EQ(sheet.GetLastError(), "Error in returning to previous state\n");
    EXPECT_EQ(sheet.GetTotalRows(), 3);  // a failed roll-back keeps the table
}

TEST(SheetOps, RowsPastTheEndCellsAndColumns) {
    TempDir dir;
    WriteAll(dir / "t.csv", "A,B\r\n1,2\r\n3,4\r\n");
    CSpreadsheetFile sheet(dir / "t.csv", ",", false);
    // The table has three rows, so rows 4 and 5 are filled with empty cells to let the new row
    // land on 6.
    ASSERT_TRUE(sheet.AddRow({"x", "y"}, 6));
    EXPECT_EQ(sheet.GetTotalRows(), 6);
    EXPECT_EQ(sheet.CurrentRow(), 6);
    EXPECT_EQ(ReadAll(dir / "t.csv"), "A,B\r\n1,2\r\n3,4\r\n\"\",\"\"\r\n\"\",\"\"\r\n\"x\",\"y\"\r\n");

    std::string cell;
    Fields column;
    EXPECT_FALSE(sheet.AddCell("v", 0, 1));
    EXPECT_EQ(sheet.GetLastError(), "Column cannot be zero\n");
    // Row 0 appends, so this becomes row 7, with a single cell that the reads below rely on.
    sheet.AddRow({"ok"}, 0, false);  // clears nothing: the text stays until the next failure
    EXPECT_FALSE(sheet.ReadColumn(0, column));
    EXPECT_EQ(sheet.GetLastError(), "Column cannot be zero\n");
    EXPECT_FALSE(sheet.ReadCell(cell, 0, 1));

    ASSERT_TRUE(sheet.ReadColumn("b", true, column));
    // A column read includes the header and gives one entry per row. The short row 7 yields an
    // empty string here, while reading that same cell directly fails.
    EXPECT_EQ(column, (Fields{"B", "2", "4", "", "", "y", ""}));
    ASSERT_TRUE(sheet.ReadCell(cell, "A", false, 2));
    EXPECT_EQ(cell, "1");
    EXPECT_FALSE(sheet.ReadCell(cell, 2, 7));  // the row "ok" has one cell
    EXPECT_EQ(cell, "");
    ASSERT_TRUE(sheet.AddCell("w", 3, 2));  // a third column
    EXPECT_EQ(Row(sheet, 2), (Fields{"1", "2", "w"}));
    EXPECT_EQ(sheet.GetTotalColumns(), 3);
    ASSERT_TRUE(sheet.AddCell("n", "c", true, 0));  // row 0 appends
    EXPECT_EQ(Row(sheet, 8), (Fields{"", "", "n"}));
    ASSERT_TRUE(sheet.AddCell("C", 3, 1));
    std::vector<std::string> names;
    sheet.GetFieldNames(names);
    EXPECT_EQ(names, (Fields{"A", "B", "C"}));
}

TEST(SheetOps, ColumnIndex) {
    TempDir dir;
    WriteAll(dir / "t.csv", "Name,Id,AB\r\n");
    CSpreadsheetFile sheet(dir / "t.csv", ",", false);
    struct Case {
        std::string name;
        bool letters;
        int16_t number;
    };
    // Letters count in base 26 without regard to case: AA is 26 + 1 = 27 and IV is 9 * 26 + 22 =
    // 256. The word "name" would come to 247083, far past int16_t, and gives 0. Header names must
    // match in case, so AB finds the third field while ab finds none.
    const Case cases[] = {{"a", true, 1},   {"AA", true, 27}, {"IV", true, 256}, {"z", true, 26},
                          {"a1", true, 0},  {"A-", true, 0},  {"Id", false, 2},  {"id", false, 0},
                          {"ab", false, 0}, {"AB", false, 3}, {"name", true, 0}, {"Name", false, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(sheet.ColumnIndex(c.name, c.letters), c.number) << c.name << " " << c.letters;
        if (c.number == 0) {
            EXPECT_EQ(sheet.GetLastError(), "Invalid field name or column alphabet\n");
        }
    }
    // A name that gives no column never reaches a cell.
    EXPECT_FALSE(sheet.AddCell("x", "a[", true, 1));
    // The bracket directly follows Z in ASCII, so a loose range check would take it for a 27th
    // letter and widen the table.
    EXPECT_EQ(sheet.GetTotalColumns(), 3);
}

TEST(SheetOps, RefusedWrites) {
    TempDir dir;
    WriteAll(dir / "t.csv", "A,B\r\n");
    CSpreadsheetFile sheet(dir / "t.csv", ",", false);
    EXPECT_FALSE(sheet.AddRow({"two\r\nlines"}));
    EXPECT_EQ(sheet.GetLastError(), "A cell cannot hold a line break\n");
    EXPECT_FALSE(sheet.AddCell("a\nb", 1, 1));
    // The sheet has one row, so this is one row past the furthest allowed; the same call without
    // the last + 1 is accepted below.
    EXPECT_FALSE(sheet.AddRow({"far"}, 1 + CSpreadsheetFile::kMaxRowGap + 1));
    EXPECT_EQ(sheet.GetLastError(), "Row is too far beyond the last row of the spreadsheet\n");
    // The transaction keeps the long run of filler rows in memory, and the file still holds its
    // old line after DeleteSheet until Commit.
    sheet.BeginTransaction();
    EXPECT_TRUE(sheet.AddRow({"near"}, 1 + CSpreadsheetFile::kMaxRowGap, false));
    EXPECT_EQ(sheet.GetTotalRows(), 1 + CSpreadsheetFile::kMaxRowGap);
    EXPECT_FALSE(sheet.AddRow({"x"}, -1));
    EXPECT_FALSE(sheet.AddCell("x", int16_t{-3}, 1));
    EXPECT_FALSE(sheet.UpdateRows({"a"}, {"b"}));
    EXPECT_EQ(sheet.GetLastError(), "Function not available for text delimited file\n");
    ASSERT_TRUE(sheet.DeleteSheet("ignored"));
    EXPECT_EQ(ReadAll(dir / "t.csv"), "A,B\r\n");
    ASSERT_TRUE(sheet.Commit());
    EXPECT_EQ(ReadAll(dir / "t.csv"), "");
    EXPECT_EQ(sheet.GetTotalRows(), 0);
    EXPECT_EQ(sheet.GetTotalColumns(), 0);
    EXPECT_FALSE(sheet.Exists());
}

TEST(SheetOps, ModeFollowsTheExtensionInAnyCase) {
    TempDir dir;
    WriteAll(dir / "UP.CSV", "a;b\r\n");
    CSpreadsheetFile text(dir / "UP.CSV", ";", false);
    EXPECT_FALSE(text.IsWorkbook());
    EXPECT_EQ(text.GetTotalColumns(), 2);
    // The second argument is the separator in text mode and the sheet name for a workbook. This
    // file does not exist, so only the choice of mode is tested.
    CSpreadsheetFile book(dir / "UP.XLS", "Sheet1", false);
    EXPECT_TRUE(book.IsWorkbook());
    EXPECT_EQ(book.GetTotalRows(), 0);
}

// A save that cannot be made returns false, keeps the change in memory and leaves the old
// file byte-identical; a later Commit can retry.
TEST(SheetOps, FailedSavesKeepTheOldFile) {
    TempDir dir;
    const std::string folder = dir / "ro";
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/b.csv";
    const std::string original = "Name,Id\r\nAnn,01\r\n";
    WriteAll(file, original);
    ::chmod(dir.path.c_str(), 0755);
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    // Root ignores permission bits, so the read-only folder only blocks a process without
    // privileges. The file itself is writable, so the failure comes from the folder refusing new
    // entries.
    EXPECT_TRUE(testsupport::RunUnprivileged([&] {
        CSpreadsheetFile sheet(file, ",", true);
        // The order matters: AddRow has to fail before its error text and the row count are
        // checked. Three rows show that Bob stayed in memory, and BackupRequested is false because
        // the copy could not be made.
        return sheet.WasRead() && !sheet.BackupRequested() && !sheet.AddRow({"Bob", "02"}) &&
               sheet.GetLastError() == "Error writing file\n" && sheet.GetTotalRows() == 3 &&
               !sheet.Commit() && !sheet.DeleteSheet() && !sheet.AddHeaderRow({"X"}, true);
    }));
    EXPECT_EQ(ReadAll(file), original);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(file + ".bak"));

    ::chmod(folder.c_str(), 0755);
    CSpreadsheetFile sheet(file, ",", false);
    sheet.BeginTransaction();
    ASSERT_TRUE(sheet.AddRow({"Bob", "02"}));
    // Moving the folder away makes the path invalid, which stops the save even when the test runs
    // as root.
    std::filesystem::rename(folder, dir / "moved");
    EXPECT_FALSE(sheet.Commit());
    // The transaction stays open after the failure, which lets the same Commit be repeated once
    // the folder is back.
    EXPECT_TRUE(sheet.InTransaction());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(ReadAll(dir / "moved/b.csv"), original);
    std::filesystem::rename(dir / "moved", folder);
    ASSERT_TRUE(sheet.Commit());  // the change stayed in memory
    EXPECT_EQ(ReadAll(file), original + "\"Bob\",\"02\"\r\n");
}

}  // namespace
