#pragma once
// The texts of the workbook side of the spreadsheet file: the spreadsheet driver's name picked
// from a driver list, the connection text and the SQL statements that create, fill, drop and
// update a sheet. Pure functions: this system has no spreadsheet driver to run them (see
// CSpreadsheetFile), so they are built and kept, never executed. Qt-free.
#include <cstddef>
#include <string>
#include <vector>

namespace Badges::Sheet {

// The range every statement but the first creation and the update names: columns A to IV,
// rows 1 to 65536.
inline constexpr int kMaxSheetColumns = 256;
inline constexpr int kMaxSheetRows = 65536;

// The first description holding "Excel" (case-sensitive) in a driver list of descriptions each
// ended by a NUL, the list ended by an empty one; empty when none does. Reads at most size
// bytes, so a list without its ending stops at the buffer's end.
std::string GetExcelDriver(const char* list, size_t size);

// "DRIVER={driver};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB="path";DBQ=path"
std::string ConnectionText(const std::string& driver, const std::string& path);

// "[sheet$A1:IV65536]"
std::string SheetRange(const std::string& sheet);

std::string SelectStatement(const std::string& sheet);
std::string DropStatement(const std::string& sheet);

// CREATE TABLE of a new sheet ("[sheet]") or of an existing sheet's range, every column char(255).
std::string CreateStatement(const std::string& sheet, const std::vector<std::string>& names, bool exists);

// INSERT of the values of data row r (1 = the first row below the header), each value under
// the field name of its position, values placed between single quotes as they are.
std::string InsertStatement(const std::string& sheet, int r, const std::vector<std::string>& names,
                            const std::vector<std::string>& values);

// UPDATE [sheet] SET ... WHERE (...): new and old values matched by position to the names.
std::string UpdateStatement(const std::string& sheet, const std::vector<std::string>& names,
                            const std::vector<std::string>& newValues,
                            const std::vector<std::string>& oldValues);

}  // namespace Badges::Sheet
