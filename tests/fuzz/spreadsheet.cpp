// Fuzzes the spreadsheet file's text side: any bytes, read as a delimited text file, are read
// row by row, column by column and cell by cell without fault, and every read stays within
// the table. The same bytes as a badge list are imported into a store that holds a badge, a
// pager and devices: no NUL reaches the store, every badge created has a "Neuron" of 12
// hexadecimal digits, and none takes an id that a pager or device holds or that another badge
// holds in its low 32 bits.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "badges/csvimport.h"
#include "badges/spreadsheetfile.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/storeread.h"
#include "fuzz_store.h"
#include "memory_file.h"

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

// The ids the store holds before an import: a badge, a pager, an RF reader master and an LF
// master.
constexpr const char* kHeld[][2] = {{"RavikBadge", "000000001111"},
                                    {"Ravik ESPA Pager", "000000002222"},
                                    {"Ravik RF RDR", "00000000A333"},
                                    {"Ravik LF Master", "000000004444"}};

CFuzzStore& HeldStore() {
    static CFuzzStore fixture([](CCache& store) {
        store.CreateRecord("System");
        for (const auto& [type, neuron] : kHeld) store.SetString(store.CreateRecord(type), "Neuron", neuron);
    });
    return fixture;
}

void Import(const std::string& path) {
    CFuzzStore& fixture = HeldStore();
    CCache& store = fixture.Store();
    Badges::CCsvImport import;
    if (!import.Open(path)) return;
    const Badges::ImportCounts counts = import.Run(store);
    if (counts.imported + counts.skipped != import.Lines()) std::abort();
    std::string saved;
    store.Serialize(saved);
    if (saved.find('\0') != std::string::npos) std::abort();
    CDWordArray badges;
    store.GetIdsOfType("RavikBadge", badges);
    if (badges.size() != static_cast<size_t>(counts.imported) + 1) std::abort();
    // A pager or device holds its whole id; a badge holds the low 32 bits of its id.
    std::unordered_set<uint64_t> held;
    for (const auto& [type, neuron] : kHeld) held.insert(Ravik2::HexToUInt64(neuron));
    std::unordered_set<uint32_t> lowBits;
    for (const uint32_t id : badges) {
        const std::string neuron = Ravik2::Neuron(store, id);
        if (neuron.size() != 12 || neuron.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            std::abort();
        const uint64_t badgeId = Ravik2::HexToUInt64(neuron);
        if (neuron != kHeld[0][1] && held.count(badgeId)) std::abort();
        if (!lowBits.insert(static_cast<uint32_t>(badgeId)).second) std::abort();
    }
    fixture.RestoreIfChanged();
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
