// Feeds arbitrary bytes, as an .xls workbook a user picks, to the workbook reader program the
// way the spreadsheet file runs it: a child process, its output read within a time-out and
// parsed; the program is built as shipped, without sanitizers. libfreexl's own faults on
// damaged files end the child and come back as a failed read, which is what the child is for;
// but a child that ends well with output the parser calls malformed would reach Corvel, and
// stops the run. The reader's own time-out is set beyond libFuzzer's, so a child that hangs is
// reported by libFuzzer as a hang of this input rather than by a wait that a busy machine
// could run out (a sheet of the largest range takes a while).
//
// Input: one byte choosing the sheet's name, then the workbook's bytes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "badges/sheetreader.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = ProcessFolder("fuzz_xlsread") + "/workbook.xls";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data + 1, 1, size - 1, file) != size - 1 || std::fclose(file) != 0) std::abort();
    static const char* const kSheets[] = {"Badges", "badges", "Sheet1", ""};

    Badges::Sheet::ReaderOptions options;
    options.program = XLSREAD_PROGRAM;
    options.timeout = std::chrono::hours(2);
    options.wait = std::chrono::hours(2);
    Badges::Sheet::SheetTable table;
    std::string error;
    const auto result = Badges::Sheet::ReadSheet(path, kSheets[data[0] % 4], options, table, error);
    if (result == Badges::Sheet::ReadResult::kFailed &&
        error == "The workbook reader gave malformed output\n")
        std::abort();
    if (result == Badges::Sheet::ReadResult::kRead)
        for (const auto& row : table.rows)
            if (row.size() > table.names.size()) std::abort();  // a row holds cells up to its last
    return 0;
}
