// The texts the workbook side builds for a spreadsheet driver: the driver's name, the
// connection text and the SQL statements.
#include <gtest/gtest.h>

#include "badges/sheetstatements.h"
#include "badges/spreadsheetfile.h"

namespace {

using namespace Badges::Sheet;

// A driver list with its NULs (the literal's own final NUL left out).
template <size_t N>
std::string List(const char (&text)[N]) {
    return std::string(text, N - 1);
}

TEST(SheetStatements, CreateDropInsertAndUpdate) {
    EXPECT_EQ(CreateStatement("Sheet1", {"Name", "Id"}, false),
              "CREATE TABLE [Sheet1] ([Name] char(255), [Id] char(255))");
    EXPECT_EQ(DropStatement("Sheet1"), "DROP TABLE [Sheet1$A1:IV65536]");
    EXPECT_EQ(CreateStatement("Sheet1", {"Name", "Id"}, true),
              "CREATE TABLE [Sheet1$A1:IV65536] ([Name] char(255), [Id] char(255))");
    // A sheet of 3 rows: two INSERTs, their ranges ending in IV1 and IV2; values as they are.
    EXPECT_EQ(InsertStatement("Sheet1", 1, {"Name", "Id"}, {"Ann", "01"}),
              "INSERT INTO [Sheet1$A1:IV1] ([Name], [Id]) VALUES ('Ann', '01')");
    EXPECT_EQ(InsertStatement("Sheet1", 2, {"Name", "Id"}, {"O'Hara"}),
              "INSERT INTO [Sheet1$A1:IV2] ([Name]) VALUES ('O'Hara')");
    EXPECT_EQ(UpdateStatement("Sheet1", {"F1", "F2"}, {"X", "Y"}, {"a", "b"}),
              "UPDATE [Sheet1] SET [F1]='X', [F2]='Y' WHERE ([F1]='a' AND [F2]='b' )");
    EXPECT_EQ(SelectStatement("Badges"), "SELECT * FROM [Badges$A1:IV65536]");
}

TEST(SheetStatements, ConnectionTextAndDriver) {
    EXPECT_EQ(ConnectionText("Microsoft Excel Driver (*.xls)", "/d/b.xls"),
              "DRIVER={Microsoft Excel Driver (*.xls)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;"
              "CREATE_DB=\"/d/b.xls\";DBQ=/d/b.xls");
    struct Case {
        const char* name;
        std::string list, driver;
    };
    const Case cases[] = {
        {"the first Excel driver", List("SQL Server\0Microsoft Excel Driver (*.xls)\0Excel 2\0\0"),
         "Microsoft Excel Driver (*.xls)"},
        {"letter case counts", List("SQL Server\0excel lower\0EXCEL\0\0"), ""},
        {"the list ends at an empty name", List("\0Excel after the end\0\0"), ""},
        {"an empty list", std::string(), ""},
        {"a name without its ending", List("Excel without its ending"), "Excel without its ending"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetExcelDriver(c.list.data(), c.list.size()), c.driver) << c.name;

    // No driver list can be had here: the name stays empty, the text is built all the same.
    CSpreadsheetFile sheet("/nonexistent/b.xls", "Sheet1", false);
    EXPECT_EQ(sheet.DriverName(), "");
    EXPECT_EQ(sheet.ConnectionText(), ConnectionText("", "/nonexistent/b.xls"));
}

}  // namespace
