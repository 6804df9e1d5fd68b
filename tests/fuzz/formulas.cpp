// Feeds arbitrary bytes, as an .xls workbook a user picks, to the workbook reader program's own
// reader of the values kept for formula cells, in this process: it walks the compound document
// and the sheet's records itself, so here it runs with the sanitizers and coverage that the
// program, built as shipped and run as a child, does not have. No input may crash, overrun or
// hang it.
//
// Input: one byte choosing the sheet's name, then the workbook's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "badges/xlsformulas.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string& path = MemoryFile(data + 1, size - 1);
    static const char* const kSheets[] = {"Badges", "badges", "Sheet1", ""};
    // The program compares names without regard to case; how they compare is no concern of the
    // reader's, so here they are compared as they stand.
    const auto same = [](const char* name, const std::string& sheet) { return sheet == name; };
    Badges::Sheet::ReadFormulaValues(path, kSheets[data[0] % 4], same);
    return 0;
}
