// Feeds arbitrary bytes, as the workbook reader program's output, to the spreadsheet file's
// frame parser: it may not crash, overrun or hang, and what it reads is a table of whole rows
// with no empty cell; what it refuses says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "badges/sheetreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string output(reinterpret_cast<const char*>(data), size);
    Badges::Sheet::SheetTable table;
    std::string error;
    switch (Badges::Sheet::ParseReaderOutput(output, table, error)) {
        case Badges::Sheet::ReadResult::kRead:
            for (const auto& row : table.rows)
                if (row.size() > table.names.size()) std::abort();  // a row holds cells up to its last
            for (const auto& name : table.names)
                if (name.empty()) std::abort();
            for (const auto& row : table.rows)
                for (const auto& cell : row)
                    if (cell.empty()) std::abort();
            break;
        case Badges::Sheet::ReadResult::kFailed:
            if (error.empty() || error.back() != '\n') std::abort();
            break;
        case Badges::Sheet::ReadResult::kMissing:
            break;
    }
    return 0;
}
