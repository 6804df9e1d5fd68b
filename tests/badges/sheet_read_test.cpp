// Reading delimited text: the row split (quoted or unquoted fields, the separator and doubled
// quotes inside quotes), checked against python3's csv module, and the line ends of the file.
#include <gtest/gtest.h>

#include "badges/sheetrow.h"
#include "badges/spreadsheetfile.h"
#include "sheet_fixture.h"

namespace {

using namespace sheettest;

// Well-formed lines: python3's csv module gives the fields each must read as.
const std::vector<std::string> kCsvLines = {
    "\"Badge1\",\"00A1B2C3D4E5\"",
    "Badge2,00A1B2C3D4E6,2026-01-01",
    "\"a\",\"b\",c",  // mixed quoting
    "\"word\"",
    "\"a\",\"b,c\"",
    "\"Smith, John\",00A1B2C3",
    "\"He said \"\"hi\"\"\",x",
    ",,",
    "a,",  // trailing separator: one more empty field
    "\"\",x",
    "\"a\"\",\"\"b\"",  // quote-comma-quote inside one field
    "J\xfc"
    "rgen,\x80uro",  // Windows-1252 bytes stay as they are
    "ab\"c,d",       // a quote inside an unquoted field is a character
    "\"ab\"cd,e",    // text after a closing quote joins the field
    " \"a\",b",      // a quote after a blank does not open a quoted field
};

TEST(SheetRead, WellFormedLinesReadAsPythonCsvReadsThem) {
    TempDir dir;
    std::string text;
    for (const std::string& line : kCsvLines) text += line + "\r\n";
    WriteAll(dir / "lines.csv", text);
    const Rows expected = PythonCsv(dir / "lines.csv");
    ASSERT_EQ(expected.size(), kCsvLines.size());

    CSpreadsheetFile sheet(dir / "lines.csv", ",", false);
    ASSERT_EQ(sheet.GetTotalRows(), static_cast<int32_t>(kCsvLines.size()));
    std::vector<std::string> fields;
    for (size_t i = 0; i < kCsvLines.size(); ++i) {
        EXPECT_TRUE(sheet.ReadRow(fields, static_cast<int32_t>(i + 1)));
        EXPECT_EQ(fields, expected[i]) << kCsvLines[i];
    }
    EXPECT_EQ(expected[2], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(expected[5], (std::vector<std::string>{"Smith, John", "00A1B2C3"}));
}

// Lines outside what csv writers produce, and other separators.
TEST(SheetRead, OtherLinesAndSeparators) {
    struct Case {
        std::string line, separator;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", ",", {""}},                         // an empty line is one empty field
        {"\"abc,d", ",", {"abc,d"}},             // an unclosed quote ends with the line
        {"\"", ",", {""}},                       // a lone quote
        {"a\"\",b", ",", {"a\"\"", "b"}},        // quotes inside an unquoted field stay
        {"\"a\",;.?\"b\"", ",;.?", {"a", "b"}},  // the workbook rows' separator
        {"\"x,;.?y\",;.?z,;.?", ",;.?", {"x,;.?y", "z", ""}},
        {"\"a;b\";c", ";", {"a;b", "c"}},
        {"a,b", "", {"a,b"}},                      // no separator: one field
        {"\"a\"x\"b\",c", ",", {"ax\"b\"", "c"}},  // after the closing quote, quotes are characters
    };
    std::vector<std::string> fields;
    for (const Case& c : cases) {
        Badges::Sheet::SplitRow(c.line, c.separator, fields);
        EXPECT_EQ(fields, c.fields) << c.line << " with " << c.separator;
    }
}

// CRLF and LF line ends, no end on the last line, and a carriage return that ends no line.
TEST(SheetRead, LineEndsOfTheFile) {
    TempDir dir;
    WriteAll(dir / "ends.csv", "a,b\r\nc,d\ne,\"f\r\ng\"x\rh");
    CSpreadsheetFile sheet(dir / "ends.csv", ",", false);
    ASSERT_EQ(sheet.GetTotalRows(), 4);
    std::vector<std::string> fields;
    const std::vector<std::vector<std::string>> expected = {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g\"x\rh"}};
    for (int32_t row = 1; row <= 4; ++row) {
        sheet.ReadRow(fields, row);
        EXPECT_EQ(fields, expected[static_cast<size_t>(row) - 1]) << row;
    }
    // Well-formed CRLF, LF and unended lines read as python3 reads them.
    WriteAll(dir / "mixed.csv", "Name,Id\r\n\"Smith, John\",00A1\n\"x\"\"y\",2");
    CSpreadsheetFile mixed(dir / "mixed.csv", ",", false);
    const Rows python = PythonCsv(dir / "mixed.csv");
    ASSERT_EQ(mixed.GetTotalRows(), static_cast<int32_t>(python.size()));
    for (int32_t row = 1; row <= mixed.GetTotalRows(); ++row) {
        mixed.ReadRow(fields, row);
        EXPECT_EQ(fields, python[static_cast<size_t>(row) - 1]);
    }
    // An empty line is a row; a final line end adds none.
    WriteAll(dir / "blank.csv", "a\r\n\r\nb\r\n");
    CSpreadsheetFile blank(dir / "blank.csv", ",", false);
    EXPECT_EQ(blank.GetTotalRows(), 3);
    EXPECT_TRUE(blank.ReadRow(fields, 2));
    EXPECT_EQ(fields, std::vector<std::string>{""});
}

TEST(SheetRead, CurrentRowAndRowsBeyondTheLast) {
    TempDir dir;
    WriteAll(dir / "r.csv", "h1,h2\r\n1,a\r\n2,b\r\n3,c\r\n");
    CSpreadsheetFile sheet(dir / "r.csv", ",", false);
    std::vector<std::string> fields;
    EXPECT_EQ(sheet.CurrentRow(), 1);
    ASSERT_TRUE(sheet.ReadRow(fields, 3));
    ASSERT_TRUE(sheet.ReadRow(fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"3", "c"}));  // row 0 after row 3 is row 4
    EXPECT_FALSE(sheet.ReadRow(fields));                      // past the last: false, no text
    EXPECT_EQ(sheet.GetLastError(), "");
    EXPECT_FALSE(sheet.ReadRow(fields, 5));
    EXPECT_EQ(sheet.GetLastError(), "Desired row is greater than total number of rows in spreadsheet\n");
    EXPECT_EQ(sheet.GetTotalColumns(), 2);
    std::vector<std::string> names;
    sheet.GetFieldNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"h1", "h2"}));
}

// The widest line sets the column count; it saturates at 32,767 while the row keeps every field.
TEST(SheetRead, ColumnCountsOfVeryWideLines) {
    TempDir dir;
    WriteAll(dir / "wide.csv", "a\r\n" + std::string(40000, ',') + "\r\n");
    CSpreadsheetFile sheet(dir / "wide.csv", ",", false);
    EXPECT_EQ(sheet.GetTotalColumns(), 32767);
    std::vector<std::string> fields;
    ASSERT_TRUE(sheet.ReadRow(fields, 2));
    EXPECT_EQ(fields.size(), 40001u);
    std::string cell;
    EXPECT_FALSE(sheet.ReadCell(cell, int16_t{-1}, 2));
    EXPECT_EQ(sheet.GetLastError(), "Invalid column number\n");
}

}  // namespace
