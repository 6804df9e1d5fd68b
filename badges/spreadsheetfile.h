#pragma once
// CSpreadsheetFile: one table of text cells (row 1 holds the field names) kept in step with a
// delimited text file or, for a path ending in ".xls", one sheet of a workbook. Rows and
// columns are numbered from 1; row 0 passed to a write appends, passed to a read means the
// current row. Every failure gives false and leaves its text in GetLastError(); no operation
// throws. Text mode is byte-exact: nothing is decoded or converted.
//
// Workbooks are read through libfreexl in a child program (see sheetreader.h). Nothing on this
// system can write a workbook: Commit, DeleteSheet and UpdateRows fail there with
// "Writing workbooks is not supported on this system\n" and touch no file. The SQL statements
// the workbook side would run are built by sheetstatements.h and never executed. Qt-free.
#include <cstdint>
#include <string>
#include <vector>

#include "badges/sheetreader.h"

class CSpreadsheetFile {
public:
    // path: the file; sheetOrSeparator: the sheet name (workbook) or the field separator
    // (text); backup: write a copy (".bak" beside a text file) once the file was read.
    CSpreadsheetFile(const std::string& path, const std::string& sheetOrSeparator, bool backup = true,
                     const Badges::Sheet::ReaderOptions& reader = {});
    ~CSpreadsheetFile() = default;
    CSpreadsheetFile(const CSpreadsheetFile&) = delete;
    CSpreadsheetFile& operator=(const CSpreadsheetFile&) = delete;

    bool AddHeaderRow(const std::vector<std::string>& names, bool replace);
    bool AddRow(const std::vector<std::string>& values, int32_t row = 0, bool replace = false);
    bool AddCell(const std::string& value, int16_t column, int32_t row = 0);
    bool AddCell(const std::string& value, const std::string& column, bool letters, int32_t row = 0);
    bool ReadRow(std::vector<std::string>& values, int32_t row = 0);
    bool ReadColumn(int16_t column, std::vector<std::string>& values);
    bool ReadColumn(const std::string& column, bool letters, std::vector<std::string>& values);
    bool ReadCell(std::string& value, int16_t column, int32_t row = 0);
    bool ReadCell(std::string& value, const std::string& column, bool letters, int32_t row = 0);
    // The column number of a field name or, with letters, of a column's letters (A = 1 ... IV = 256);
    // 0 when there is none.
    int16_t ColumnIndex(const std::string& column, bool letters);
    bool DeleteSheet();
    bool DeleteSheet(const std::string& sheet);
    bool UpdateRows(const std::vector<std::string>& newValues, const std::vector<std::string>& oldValues);
    void BeginTransaction() { m_transaction = true; }
    bool Commit();
    bool RollBack();
    bool Convert(const std::string& sheetOrSeparator);

    void GetFieldNames(std::vector<std::string>& names) const { names = m_fieldNames; }
    // The widest row seen (text) or the sheet's column count (workbook); at most 32,767.
    int16_t GetTotalColumns() const;
    int32_t GetTotalRows() const { return static_cast<int32_t>(m_rows.size()); }
    const std::string& GetLastError() const { return m_lastError; }

    bool IsWorkbook() const { return m_workbook; }
    bool Exists() const { return m_exists; }
    bool BackupRequested() const { return m_backup; }
    bool InTransaction() const { return m_transaction; }
    // Whether construction read the file (or sheet).
    bool WasRead() const { return m_wasRead; }
    int32_t CurrentRow() const { return m_currentRow; }
    // The connection text a spreadsheet driver would be given, and the driver's name (empty:
    // no driver list can be had here).
    const std::string& ConnectionText() const { return m_connection; }
    const std::string& DriverName() const { return m_driver; }

    // A write more than this many rows past the end is refused.
    static constexpr int32_t kMaxRowGap = 1048576;

private:
    bool Open();
    bool OpenText();
    bool OpenWorkbook();
    bool Save();
    bool CommitText();
    bool Fail(const std::string& text);
    bool Split(int32_t row, std::vector<std::string>& values) const;
    bool PlaceRow(const std::vector<std::string>& values, int32_t row, bool replace);
    bool CheckHeader(const std::vector<std::string>& values);
    bool ResolveColumn(const std::string& column, bool letters, int16_t& number);
    bool ConvertToText(const std::string& path, const std::string& separator);
    bool ConvertToWorkbook(const std::string& path, const std::string& sheet);
    std::string EmptyRow() const;
    void WriteBackup();

    bool m_exists = false;
    bool m_backup = false;
    bool m_workbook = false;
    bool m_transaction = false;
    bool m_wasRead = false;
    int32_t m_currentRow = 1;
    int m_totalColumns = 0;
    std::string m_connection;
    std::string m_sheet;
    std::string m_driver;
    std::string m_path;
    std::string m_separator;
    std::string m_lastError;
    std::vector<std::string> m_fieldNames;
    std::vector<std::string> m_rows;
    Badges::Sheet::ReaderOptions m_reader;
};
