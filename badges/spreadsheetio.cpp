// CSpreadsheetFile: reading and writing the file, transactions, deleting the sheet and the
// conversion between a text file and a workbook.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "badges/sheetrow.h"
#include "badges/spreadsheetfile.h"
#include "core/filewriter.h"
#include "core/log.h"

using namespace Badges::Sheet;

namespace {

constexpr const char* kNoWorkbookWriting = "Writing workbooks is not supported on this system\n";

bool ReadWhole(const std::string& path, std::string& data) {
    // O_NONBLOCK lets the open of a named pipe return at once, so that the file type check below
    // can refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);  // a named pipe could block forever
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has not failed and is repeated; any other error makes the
        // result false, even if data already holds some bytes.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// The lines of a text file: each ends at a line feed or carriage return and line feed; a last
// line without an end still counts.
bool SplitLines(const std::string& data, std::vector<std::string>& lines) {
    for (size_t at = 0; at < data.size();) {
        // Row numbers are 32-bit, so a file with too many lines is refused as a whole instead of
        // being loaded in part.
        if (lines.size() >= static_cast<size_t>(INT32_MAX) - 1) return false;
        const size_t end = data.find('\n', at);
        if (end == std::string::npos) {
            lines.emplace_back(data, at);
            break;
        }
        // "a\r\nb" gives "a" and "b". The test of end against at keeps the look back inside this
        // line, which matters for a file that starts with a line feed.
        const size_t stop = end > at && data[end - 1] == '\r' ? end - 1 : end;
        lines.emplace_back(data, at, stop - at);
        at = end + 1;
    }
    return true;
}

// Writes data through the one file writer (a temporary file beside path, synced, renamed over
// it), so the old file stays whole until the new one is complete.
bool ReplaceFile(const std::string& path, const std::string& data) {
    std::string reason;
    if (Ravik2::WriteFileAtomically(path, data, reason)) return true;
    Ravik2::Trace("CSpreadsheetFile -- %s", reason.c_str());
    return false;
}

}  // namespace

bool CSpreadsheetFile::Open() {
    return m_workbook ? OpenWorkbook() : OpenText();
}

bool CSpreadsheetFile::OpenText() {
    std::string data;
    std::vector<std::string> lines;
    // The file is read into locals first, so when this fails, as in a RollBack, the rows in memory
    // are still there.
    if (!ReadWhole(m_path, data) || !SplitLines(data, lines)) return Fail("Error in opening file\n");
    m_rows = std::move(lines);
    m_fieldNames.clear();
    // A column is named by a 16-bit number: names past the last one could never be used.
    if (!m_rows.empty()) SplitRow(m_rows[0], m_separator, m_fieldNames, INT16_MAX);
    for (const std::string& row : m_rows)
        m_totalColumns = std::max(m_totalColumns,
                                  static_cast<int>(std::min<size_t>(CountFields(row, m_separator), INT_MAX)));
    // An empty file has no lines and so no columns: it is read successfully but does not count as
    // existing, and AddHeaderRow then starts a new header.
    if (m_totalColumns != 0) m_exists = true;
    return true;
}

bool CSpreadsheetFile::OpenWorkbook() {
    SheetTable table;
    std::string error;
    const ReadResult result = ReadSheet(m_path, m_sheet, m_reader, table, error);
    // A missing sheet or file returns before anything is cleared and sets no error text, while a
    // failed read leaves the table empty.
    if (result == ReadResult::kMissing) return false;
    m_rows.clear();
    m_fieldNames.clear();
    m_totalColumns = 0;
    if (result == ReadResult::kFailed) return Fail(error);
    m_totalColumns = static_cast<int>(table.names.size());
    if (m_totalColumns != 0) {
        m_exists = true;
        m_fieldNames = table.names;
        // Sheet rows are stored in the same joined form as text lines, header first, so Split and
        // the row operations can serve both modes.
        m_rows.push_back(JoinRow(table.names, m_separator, " "));
        for (const auto& row : table.rows) m_rows.push_back(JoinRow(row, m_separator, " "));
    }
    m_currentRow = 1;
    return true;
}

// Reuses Commit by pointing m_path, or m_sheet for a workbook, at the copy for a moment; the old
// value must be put back whatever the result. A failed backup does not undo the reading: it clears
// m_backup and leaves its text in m_lastError.
void CSpreadsheetFile::WriteBackup() {
    if (!m_workbook) {
        const std::string path = m_path;
        m_path += ".bak";
        if (!Commit()) m_backup = false;
        m_path = path;
        return;
    }
    const std::string sheet = m_sheet;
    m_sheet = "CSpreadSheetBackup";
    m_exists = false;
    if (!Commit()) m_backup = false;
    m_exists = true;
    m_sheet = sheet;
    m_currentRow = 1;
}

// Stored rows are written as they stand, but every line ends in a carriage return and line feed,
// so a file read with bare line feeds changes its line ends here.
bool CSpreadsheetFile::CommitText() {
    std::string data;
    size_t size = 0;
    for (const std::string& row : m_rows) size += row.size() + 2;
    data.reserve(size);
    for (const std::string& row : m_rows) {
        data += row;
        data += "\r\n";
    }
    return ReplaceFile(m_path, data) || Fail("Error writing file\n");
}

bool CSpreadsheetFile::Save() {
    return m_workbook ? Fail(kNoWorkbookWriting) : CommitText();
}

bool CSpreadsheetFile::Commit() {
    if (!Save()) return false;
    // Cleared only after a successful save, so after a failure the transaction is still open and
    // Commit or RollBack can be called again.
    m_transaction = false;
    return true;
}

bool CSpreadsheetFile::RollBack() {
    // Undoes changes by reading the file again, so it fails for a table whose file was never
    // written. The text set here replaces the one from Open, and the transaction stays open.
    if (!Open()) return Fail("Error in returning to previous state\n");
    m_transaction = false;
    return true;
}

bool CSpreadsheetFile::DeleteSheet() {
    if (m_workbook) return Fail(kNoWorkbookWriting);
    m_rows.clear();
    m_fieldNames.clear();
    m_totalColumns = 0;
    m_exists = false;
    // The file is not removed: outside a transaction, saving a table without rows leaves an empty
    // file.
    return m_transaction || Save();
}

bool CSpreadsheetFile::DeleteSheet(const std::string&) {
    return DeleteSheet();
}

bool CSpreadsheetFile::UpdateRows(const std::vector<std::string>&, const std::vector<std::string>&) {
    return Fail(m_workbook ? kNoWorkbookWriting : "Function not available for text delimited file\n");
}

bool CSpreadsheetFile::Convert(const std::string& sheetOrSeparator) {
    // Cuts four characters whatever they are: "list.txt" becomes "list.xls". A shorter path is cut
    // to nothing instead of wrapping the length.
    std::string path = m_path.substr(0, m_path.size() - std::min<size_t>(4, m_path.size()));
    path += m_workbook ? ".csv" : ".xls";
    return m_workbook ? ConvertToText(path, sheetOrSeparator) : ConvertToWorkbook(path, sheetOrSeparator);
}

bool CSpreadsheetFile::ConvertToText(const std::string& path, const std::string& separator) {
    // Constructing the target reads any file already at that path, so its column count shows
    // whether there is data that would be overwritten. A missing file leaves the count at zero and
    // is accepted.
    CSpreadsheetFile target(path, separator, false, m_reader);
    if (target.m_totalColumns != 0) return Fail("The file to convert into already holds data\n");
    // Without the transaction each AddRow would write the whole file again; this way the file is
    // written once, by Commit.
    target.BeginTransaction();
    std::vector<std::string> values;
    for (int32_t row = 1; row <= GetTotalRows(); ++row) {
        if (!ReadRow(values, row)) return false;
        // Every row lands right after the target's last one, so row 1 passes through the header
        // check. The error text is copied because target ends with this method.
        if (!target.AddRow(values, row, false)) return Fail(target.m_lastError);
    }
    return target.Commit() || Fail(target.m_lastError);
}

bool CSpreadsheetFile::ConvertToWorkbook(const std::string& path, const std::string& sheet) {
    CSpreadsheetFile target(path, sheet, false, m_reader);
    if (target.m_totalColumns != 0) return Fail("The file to convert into already holds data\n");
    std::vector<std::string> header = m_fieldNames;
    // Normally row 1 becomes the header and copying starts at row 2 with equal numbers. With
    // duplicate names both values become 1, so the old row 1 lands in row 2 below headers "1", "2"
    // and so on.
    int32_t first = 2, shift = 0;
    for (size_t i = 0; i < m_fieldNames.size(); ++i) {
        if (std::count(m_fieldNames.begin(), m_fieldNames.end(), m_fieldNames[i]) < 2) continue;
        // Duplicate names: numbered columns, and the first line becomes a data row.
        m_lastError = "Duplicate header row field:" + m_fieldNames[i] + "\n";
        header.clear();
        for (int column = 1; column <= m_totalColumns; ++column) header.push_back(std::to_string(column));
        first = 1;
        shift = 1;
        break;
    }
    // No transaction is open on the target, so this call goes on to Save, which refuses workbooks;
    // that text becomes this object's error.
    if (!target.AddHeaderRow(header, false)) return Fail(target.m_lastError);
    std::vector<std::string> values;
    for (int32_t row = first; row <= GetTotalRows(); ++row) {
        if (!ReadRow(values, row)) return false;
        if (!target.AddRow(values, row + shift, false)) return Fail(target.m_lastError);
    }
    return true;
}
