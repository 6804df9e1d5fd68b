#pragma once
// Reads one sheet of an .xls workbook through the workbook reader program (corvel-xlsread, built
// beside this library), never in the calling process: libfreexl is not safe on damaged files.
// The reader is started with posix_spawn and its framed output is read; a crash, a reader that
// uses up its processor time or goes quiet too long, a non-zero exit or malformed output is a
// failed read with a text saying so.
// Qt-free.
#include <chrono>
#include <string>
#include <vector>

namespace Badges::Sheet {

struct ReaderOptions {
    // The reader program; empty: corvel-xlsread beside the executable, else at its build path.
    std::string program;
    // The processor time the reader may use (whole seconds, rounded up). It is counted by the
    // kernel for the reader alone, so a busy machine does not make a sound workbook fail.
    std::chrono::milliseconds timeout{30000};
    // How long the reader may take in all, for a reader that blocks without using processor
    // time (a file on a mount that no longer answers).
    std::chrono::milliseconds wait{std::chrono::minutes(10)};
};

// The table of a sheet: field names (row 1) and data rows, Windows-1252 text; an empty data
// cell is one blank, a blank name "F" and its column number.
struct SheetTable {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

enum class ReadResult {
    kRead,
    kMissing,  // no such file or no such sheet: nothing is said, the caller stays as it was
    kFailed,   // error holds the reason
};

ReadResult ReadSheet(const std::string& path, const std::string& sheet, const ReaderOptions& options,
                     SheetTable& table, std::string& error);

// Reads the reader program's framed output (all it wrote) into the table, as ReadSheet does
// once the program has ended well.
ReadResult ParseReaderOutput(const std::string& output, SheetTable& table, std::string& error);

// Where the reader program is looked for when the options name none.
std::string DefaultReaderProgram();

}  // namespace Badges::Sheet
