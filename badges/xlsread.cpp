// corvel-xlsread PATH SHEET: writes the cells of one sheet of an .xls workbook to standard
// output in the framed form of sheetframes.h. The spreadsheet file runs it as a child process,
// so a damaged workbook that breaks libfreexl ends this program and never its caller. Only the
// cells that hold something are written, each as soon as it is read; a formula cell as the value
// the file keeps for it.
// The sheet is chosen by name without regard to (ASCII) letter case. At most 65,536 rows and
// 256 columns are written.
#include <fcntl.h>
#include <freexl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "badges/sheetframes.h"
#include "badges/sheetstatements.h"
#include "badges/xlsformulas.h"

namespace {

using namespace Badges::Sheet;

int Report(const char* kind, int code) {
    std::printf("%sERROR %s %d\n", kFrameMagic, kind, code < 0 ? -code : code);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool SameName(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return a[i] == '\0' && i == b.size();
}

// The cell's text: an integer as "%d", a double as "%.15g", a date or time as libfreexl gives
// it, an empty cell as nothing.
std::string CellText(const FreeXL_CellValue& value) {
    char number[64];
    switch (value.type) {
        case FREEXL_CELL_INT:
            std::snprintf(number, sizeof number, "%d", value.value.int_value);
            return number;
        case FREEXL_CELL_DOUBLE:
            std::snprintf(number, sizeof number, "%.15g", value.value.double_value);
            return number;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return value.value.text_value != nullptr ? value.value.text_value : "";
        default:
            return {};
    }
}

// Finds the sheet by name and selects it; the result is libfreexl's, or 1 for no such sheet.
int SelectSheet(const void* handle, const std::string& sheet) {
    unsigned int count = 0;
    int result = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    if (result != FREEXL_OK) return result;
    for (unsigned int index = 0; index < count && index <= 0xFFFF; ++index) {
        const char* name = nullptr;
        result = freexl_get_worksheet_name(handle, static_cast<unsigned short>(index), &name);
        if (result != FREEXL_OK) return result;
        if (name != nullptr && SameName(name, sheet))
            return freexl_select_active_worksheet(handle, static_cast<unsigned short>(index));
    }
    return 1;
}

// A cell that cannot be read, in place of the end of the cells.
int CellError(int code) {
    std::printf("ERROR cell %d\n", code < 0 ? -code : code);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Writes one cell's frame; false when the cell cannot be read (its error is reported then).
bool WriteCell(const void* handle, unsigned int r, unsigned short c, const FormulaValues& formulas,
               int& status) {
    FreeXL_CellValue value{};
    const int cell = freexl_get_cell_value(handle, r, c, &value);
    if (cell != FREEXL_OK) {
        status = CellError(cell);
        return false;
    }
    std::string text = CellText(value);
    if (value.type == FREEXL_CELL_NULL && !formulas.empty())
        if (const auto formula = formulas.find({r, c}); formula != formulas.end()) text = formula->second;
    if (text.size() > kMaxCellBytes) {
        status = CellError(FREEXL_CRAFTED_FILE);
        return false;
    }
    if (!text.empty()) std::printf("%u %u %zu:%s", r, static_cast<unsigned>(c), text.size(), text.c_str());
    return true;
}

// The cells that hold something, as they are read: a sheet of one far cell writes one frame.
int WriteSheet(const void* handle, const FormulaValues& formulas) {
    unsigned int rows = 0;
    unsigned short columns = 0;
    const int result = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (result != FREEXL_OK) return Report("dimensions", result);
    if (rows > static_cast<unsigned int>(kMaxSheetRows)) rows = kMaxSheetRows;
    if (columns > kMaxSheetColumns) columns = kMaxSheetColumns;
    if (columns == 0) rows = 0;
    std::printf("%sSHEET %u %u\n", kFrameMagic, rows, static_cast<unsigned>(columns));
    int status = 0;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c)
            if (!WriteCell(handle, r, c, formulas, status)) return status;
    std::printf("END\n");
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int Dump(const void* handle, const char* path, const std::string& sheet) {
    unsigned int password = 0;
    const int info = freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password);
    if (info != FREEXL_OK) return Report("info", info);
    if (password == FREEXL_BIFF_OBFUSCATED) return Report("encrypted", 0);
    const int selected = SelectSheet(handle, sheet);
    if (selected == 1) return Report("nosheet", 0);
    if (selected != FREEXL_OK) return Report("select", selected);
    // A formula cell is empty to libfreexl: its value is the one the file keeps for it.
    return WriteSheet(handle, ReadFormulaValues(path, sheet, SameName));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvel-xlsread PATH SHEET\n");
        return 2;
    }
    // Why a file cannot be read is told apart before libfreexl, which calls every such file
    // "not found" and would wait forever on a named pipe.
    const int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0) return Report(errno == ENOENT ? "missing" : "unreadable", errno);
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) return Report("notfile", 0);
    const void* handle = nullptr;
    const int opened = freexl_open(argv[1], &handle);
    int status = 0;
    if (opened == FREEXL_FILE_NOT_FOUND)
        status = Report("missing", opened);
    else if (opened != FREEXL_OK)
        status = Report("open", opened);
    else if (handle == nullptr)  // libfreexl 1.0.6 gives this for some damaged files
        status = Report("open", FREEXL_NULL_HANDLE);
    else
        status = Dump(handle, argv[1], argv[2]);
    // Closed after a failed open too, as libfreexl asks; a null handle is refused harmlessly.
    if (handle != nullptr && freexl_close(handle) != FREEXL_OK && status == 0) status = 1;
    return status;
}
