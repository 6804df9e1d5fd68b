// Fuzzes the spreadsheet file's text side: any bytes, read as a delimited text file, are read
// row by row, column by column and cell by cell without fault, and every read stays within
// the table. The same bytes as a badge list are imported into an emptied store: no NUL reaches
// the store and every badge created has a "Neuron" of 12 hexadecimal digits.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "badges/csvimport.h"
#include "badges/spreadsheetfile.h"
#include "core/cache.h"
#include "core/storeread.h"
#include "memory_file.h"
#include "tests/support/global_store.h"

namespace {

// The separator is picked by the first byte, so multi-character separators are covered too.
const char* Separator(const std::string& input) {
    static const char* const kSeparators[] = {",", ";", ",;.?", "\t", "\"", "ab"};
    return input.empty() ? "," : kSeparators[static_cast<unsigned char>(input[0]) % 6];
}

void ReadAll(CSpreadsheetFile& sheet) {
    std::vector<std::string> fields;
    int32_t rows = 0;
    while (sheet.ReadRow(fields)) ++rows;
    if (rows != sheet.GetTotalRows()) std::abort();
    const int16_t columns = std::min<int16_t>(sheet.GetTotalColumns(), 64);
    std::string cell;
    for (int16_t column = 1; column <= columns; ++column) {
        if (!sheet.ReadColumn(column, fields) || fields.size() != static_cast<size_t>(sheet.GetTotalRows()))
            std::abort();
        for (int32_t row = 1; row <= sheet.GetTotalRows(); ++row) sheet.ReadCell(cell, column, row);
    }
}

void Import(const std::string& path) {
    testsupport::EmptyGlobalStore();
    Badges::CCsvImport import;
    if (!import.Open(path)) return;
    const Badges::ImportCounts counts = import.Run(g_Cache);
    if (counts.imported + counts.skipped != import.Lines()) std::abort();
    std::string saved;
    g_Cache.Serialize(saved);
    if (saved.find('\0') != std::string::npos) std::abort();
    CDWordArray badges;
    g_Cache.GetIdsOfType("RavikBadge", badges);
    if (badges.size() != static_cast<size_t>(counts.imported)) std::abort();
    for (const uint32_t id : badges) {
        const std::string neuron = Ravik2::Neuron(g_Cache, id);
        if (neuron.size() != 12 || neuron.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string& path = MemoryFile(data, size);
    {
        CSpreadsheetFile sheet(path, Separator(input), false);
        if (!sheet.WasRead()) std::abort();
        ReadAll(sheet);
    }
    Import(path);
    return 0;
}
