// CSpreadsheetFile: construction and the row, column and cell operations over the in-memory
// table. Reading and writing the files is in spreadsheetio.cpp.
#include "badges/spreadsheetfile.h"

#include <algorithm>
#include <climits>

#include "badges/sheetrow.h"
#include "badges/sheetstatements.h"

using namespace Badges::Sheet;

namespace {

// The four characters together form one separator, used only for the rows held in memory. Rows are
// joined and split with the same m_separator, so it must not change while m_rows holds rows.
constexpr const char* kWorkbookSeparator = ",;.?";

// Only the last four characters count, compared without regard to ASCII case: "A.XLS" is a
// workbook, while "a.xlsx" ends in "xlsx" and is handled as text. The length check comes first
// because substr would otherwise get a wrapped start position.
bool EndsInXls(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return tail == ".xls";
}

// The first value that another later value equals (case-sensitive), or nullptr.
const std::string* FirstDuplicate(const std::vector<std::string>& values) {
    // The search starts one past i, which for the last value is the end of the vector, so a value
    // is never compared with itself. The pointer returned refers into values and holds only while
    // that vector is unchanged.
    for (size_t i = 0; i < values.size(); ++i)
        if (std::find(values.begin() + static_cast<long>(i) + 1, values.end(), values[i]) != values.end())
            return &values[i];
    return nullptr;
}

// Clamps instead of letting a huge count turn negative in the conversion to int.
int Width(size_t count) {
    return count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

CSpreadsheetFile::CSpreadsheetFile(const std::string& path, const std::string& sheetOrSeparator, bool backup,
                                   const ReaderOptions& reader)
    : m_backup(backup), m_workbook(EndsInXls(path)), m_path(path), m_reader(reader) {
    if (m_workbook) {
        m_sheet = sheetOrSeparator;
        m_separator = kWorkbookSeparator;
        // No ODBC installer library is linked here, so no driver list can be had.
        m_driver = GetExcelDriver(nullptr, 0);
        m_connection = Badges::Sheet::ConnectionText(m_driver, m_path);
    } else {
        m_separator = sheetOrSeparator;
    }
    // The separator and the sheet name must be set before this call, since Open splits or joins
    // rows with them. The backup comes after it because it writes out the rows just loaded, and it
    // is skipped when the file gave no columns.
    m_wasRead = Open();
    if (m_wasRead && m_backup && m_exists) WriteBackup();
    m_currentRow = 1;
}

// Returns false so that a caller can record the text and fail in one statement; ColumnIndex also
// converts that false to its column number 0.
bool CSpreadsheetFile::Fail(const std::string& text) {
    m_lastError = text;
    return false;
}

int16_t CSpreadsheetFile::GetTotalColumns() const {
    return static_cast<int16_t>(std::min(m_totalColumns, static_cast<int>(INT16_MAX)));
}

// Leaves values untouched when the row does not exist. Text rows keep their own length, so callers
// must check the size before indexing; workbook rows are filled with blanks to at least
// m_totalColumns.
bool CSpreadsheetFile::Split(int32_t row, std::vector<std::string>& values) const {
    if (row < 1 || row > GetTotalRows()) return false;
    const std::string& text = m_rows[static_cast<size_t>(row) - 1];
    SplitRow(text, m_separator, values);
    if (m_workbook) {
        // A sheet's row is kept up to its last cell that holds something: the rest is blank.
        if (text.empty()) values.clear();
        // With four columns, a row kept as two fields gets two blank cells here. An empty row text
        // would first give one empty field, which is why it is cleared above.
        if (values.size() < static_cast<size_t>(m_totalColumns))
            values.resize(static_cast<size_t>(m_totalColumns), " ");
    }
    return true;
}

std::string CSpreadsheetFile::EmptyRow() const {
    return JoinRow(std::vector<std::string>(static_cast<size_t>(m_totalColumns)), m_separator,
                   m_workbook ? " " : "");
}

// Checks a new header row and takes its width.
bool CSpreadsheetFile::CheckHeader(const std::vector<std::string>& values) {
    if (m_workbook) {
        // Both refusals come before the first assignment, so a rejected workbook header leaves
        // m_fieldNames and m_totalColumns as this method found them.
        if (const std::string* duplicate = FirstDuplicate(values))
            return Fail("Duplicate header row field:" + *duplicate + "\n");
        if (Width(values.size()) < m_totalColumns)
            return Fail(
                "Number of columns in new header row cannot be less than the number of columns in previous "
                "header row");
        m_totalColumns = Width(values.size());
    } else {
        // A text table's width only grows here: a shorter header does not narrow it, as rows below
        // may still be wider.
        m_totalColumns = std::max(m_totalColumns, Width(values.size()));
    }
    m_fieldNames = values;
    return true;
}

// Expects a row number already checked by AddRow and changes memory only. Row 0 appends, a row
// past the end fills the gap, and an existing row is either overwritten or pushed down by an
// insert.
bool CSpreadsheetFile::PlaceRow(const std::vector<std::string>& values, int32_t row, bool replace) {
    std::string text = JoinRow(values, m_separator, m_workbook ? " " : "");
    const int32_t total = GetTotalRows();
    if (row == 0) {
        m_rows.push_back(std::move(text));
    } else if (row > total) {
        // With 3 rows and row 6, this grows the table to 5 rows, the new ones blank at the current
        // width, and the push below makes row 6. For the row right after the last one it adds
        // nothing.
        m_rows.resize(static_cast<size_t>(row) - 1, EmptyRow());
        m_rows.push_back(std::move(text));
        m_currentRow = row;
    } else if (!replace) {
        m_rows.insert(m_rows.begin() + (row - 1), std::move(text));
    } else {
        m_rows[static_cast<size_t>(row) - 1] = std::move(text);
    }
    return true;
}

// The path by which header, cell and conversion writes reach the table. All checks run before
// PlaceRow, so a refused row is not stored. Outside a transaction each call then saves the whole
// table; if that save fails the result is false, but the row stays in memory.
bool CSpreadsheetFile::AddRow(const std::vector<std::string>& values, int32_t row, bool replace) {
    if (row < 0) return Fail("Invalid row number\n");
    // The first test makes the subtraction safe from overflow: row is then larger than a total
    // that is never negative.
    if (row > GetTotalRows() && row - GetTotalRows() > kMaxRowGap)
        return Fail("Row is too far beyond the last row of the spreadsheet\n");
    if (row == 0 && GetTotalRows() == INT32_MAX) return Fail("The spreadsheet holds the most rows it can\n");
    // Text files are cut into rows at line feeds, so a break inside a cell would come back as two
    // rows.
    if (HoldsLineBreak(values)) return Fail("A cell cannot hold a line break\n");
    if (row == 1) {
        if (!CheckHeader(values)) return false;
    } else if (m_workbook) {
        if (m_totalColumns == 0) return Fail("No header row. Add header row first\n");
        if (values.size() > m_fieldNames.size())
            return Fail("Number of columns to be added cannot be greater than the number of fields\n");
    } else {
        m_totalColumns = std::max(m_totalColumns, Width(values.size()));
    }
    PlaceRow(values, row, replace);
    return m_transaction || Save();
}

bool CSpreadsheetFile::AddHeaderRow(const std::vector<std::string>& names, bool replace) {
    if (!m_exists) {
        m_totalColumns = Width(names.size());
        return AddRow(names, 1, true);
    }
    if (replace) return AddRow(names, 1, true);
    // Appending works on a copy of the current header, which then replaces row 1 as a whole. In a
    // workbook each name is compared with the old names and with those added just before it, so a
    // name repeated within names is refused too.
    std::vector<std::string> scratch;
    if (!Split(1, scratch)) return Fail("Error reading row\n");
    for (const std::string& name : names) {
        if (m_workbook && std::find(scratch.begin(), scratch.end(), name) != scratch.end())
            return Fail("Duplicate header row field:" + name + "\n");
        scratch.push_back(name);
    }
    if (!AddRow(scratch, 1, true)) return Fail("Problems with adding headers\n");
    m_totalColumns = std::max(m_totalColumns, Width(scratch.size()));
    return true;
}

bool CSpreadsheetFile::AddCell(const std::string& value, int16_t column, int32_t row) {
    if (column == 0) return Fail("Column cannot be zero\n");
    if (column < 0) return Fail("Invalid column number\n");
    if (row < 0) return Fail("Invalid row number\n");
    if (m_workbook && static_cast<size_t>(column) > m_fieldNames.size())
        return Fail("Cell column to be added cannot be greater than the number of fields\n");
    if (HoldsLineBreak({value})) return Fail("A cell cannot hold a line break\n");
    if (row == 0 || row > GetTotalRows()) {
        if (row > GetTotalRows() && row - GetTotalRows() > kMaxRowGap)
            return Fail("Row is too far beyond the last row of the spreadsheet\n");
        // Widening first guarantees that the index below is inside cells. In a text table 3 wide,
        // a value for column 5 makes a row of five cells with the first four empty.
        if (!m_workbook) m_totalColumns = std::max(m_totalColumns, static_cast<int>(column));
        std::vector<std::string> cells(static_cast<size_t>(m_totalColumns));
        cells[static_cast<size_t>(column) - 1] = value;
        return AddRow(cells, row, false);
    }
    if (!m_workbook) m_totalColumns = std::max(m_totalColumns, static_cast<int>(column));
    std::vector<std::string> scratch;
    // The row is known to exist here, so the result needs no check. The whole row is split, one
    // cell changed, and AddRow writes it back in place.
    Split(row, scratch);
    if (scratch.size() < static_cast<size_t>(column)) scratch.resize(static_cast<size_t>(column));
    scratch[static_cast<size_t>(column) - 1] = value;
    if (row == 1 && m_workbook)
        if (const std::string* duplicate = FirstDuplicate(scratch))
            return Fail("Duplicate header row field:" + *duplicate + "\n");
    return AddRow(scratch, row, true);
}

bool CSpreadsheetFile::AddCell(const std::string& value, const std::string& column, bool letters,
                               int32_t row) {
    int16_t number = 0;
    return ResolveColumn(column, letters, number) && AddCell(value, number, row);
}

bool CSpreadsheetFile::ReadRow(std::vector<std::string>& values, int32_t row) {
    if (row < 0) return Fail("Invalid row number\n");
    if (row > GetTotalRows())
        return Fail("Desired row is greater than total number of rows in spreadsheet\n");
    // Reading past the end with row 0 is the normal end of a loop over the rows: it gives false
    // but sets no error text, unlike an explicit row that is too large.
    if (row == 0 && m_currentRow > GetTotalRows()) return false;
    if (row != 0) m_currentRow = row;
    Split(m_currentRow, values);
    // Moves on after explicit reads as well, so ReadRow(values, 5) followed by ReadRow(values)
    // gives rows 5 and 6.
    ++m_currentRow;
    return true;
}

bool CSpreadsheetFile::ReadColumn(int16_t column, std::vector<std::string>& values) {
    if (column == 0) return Fail("Column cannot be zero\n");
    if (column < 0) return Fail("Invalid column number\n");
    values.clear();
    values.reserve(m_rows.size());
    std::vector<std::string> fields;
    for (int32_t row = 1; row <= GetTotalRows(); ++row) {
        Split(row, fields);
        const auto at = static_cast<size_t>(column) - 1;
        // Each row yields exactly one entry, the header first, so index i is always row i + 1. A
        // row too short for the column gives an empty text.
        values.push_back(at < fields.size() ? std::move(fields[at]) : std::string());
    }
    return true;
}

bool CSpreadsheetFile::ReadColumn(const std::string& column, bool letters, std::vector<std::string>& values) {
    int16_t number = 0;
    return ResolveColumn(column, letters, number) && ReadColumn(number, values);
}

bool CSpreadsheetFile::ReadCell(std::string& value, int16_t column, int32_t row) {
    if (column == 0) return Fail("Column cannot be zero\n");
    if (column < 0) return Fail("Invalid column number\n");
    std::vector<std::string> fields;
    // Row 0 reads the current row without moving on: after ReadRow of row 5 it means row 6.
    if (!Split(row == 0 ? m_currentRow : row, fields)) return Fail("Error reading row\n");
    // A row that ends before the column gives false with an emptied value, and m_lastError keeps
    // its earlier text.
    if (fields.size() < static_cast<size_t>(column)) {
        value.clear();
        return false;
    }
    value = fields[static_cast<size_t>(column) - 1];
    return true;
}

bool CSpreadsheetFile::ReadCell(std::string& value, const std::string& column, bool letters, int32_t row) {
    int16_t number = 0;
    return ResolveColumn(column, letters, number) && ReadCell(value, number, row);
}

bool CSpreadsheetFile::ResolveColumn(const std::string& column, bool letters, int16_t& number) {
    number = ColumnIndex(column, letters);
    return number != 0;
}

int16_t CSpreadsheetFile::ColumnIndex(const std::string& column, bool letters) {
    std::string name = column;
    if (letters) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        if (name.size() == 1 || name.size() == 2) {
            const bool alphabetic =
                std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            if (!alphabetic) return static_cast<int16_t>(Fail("Invalid field name or column alphabet\n"));
            int number = 0;
            // Base 26 with digits from 1 to 26: "IV" is 9 * 26 + 22 = 256. Two letters reach at
            // most 702, so the result fits 16 bits.
            for (const char c : name) number = number * 26 + (c - 'A' + 1);
            return static_cast<int16_t>(number);
        }
    }
    // Finds the first field with exactly this name; a later field of the same name can be reached
    // only by number or letters.
    const auto found = std::find(m_fieldNames.begin(), m_fieldNames.end(), name);
    const long position = found - m_fieldNames.begin() + 1;
    if (found == m_fieldNames.end() || position > INT16_MAX)
        return static_cast<int16_t>(Fail("Invalid field name or column alphabet\n"));
    return static_cast<int16_t>(position);
}
