#pragma once
// The values a spreadsheet program computed for the formula cells of one sheet of an .xls
// workbook and kept in the file, as a spreadsheet driver reads them: libfreexl gives such cells
// as empty. Reads the workbook stream of the compound document itself and walks the sheet's
// FORMULA records (and the STRING record after a text result). Every offset and length is
// checked: a damaged file gives fewer values, never a read outside the file. Used by the
// workbook reader program only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Badges::Sheet {

// (row, column) from 0 -> the value as text (UTF-8): a number as "%.15g", a truth value as
// "1" or "0", a text as it stands; error results are left out.
using FormulaValues = std::map<std::pair<uint32_t, uint32_t>, std::string>;

// The values of the sheet whose name equals `sheet` by `same` (the reader's own comparison).
FormulaValues ReadFormulaValues(const std::string& path, const std::string& sheet,
                                bool (*same)(const char*, const std::string&));

}  // namespace Badges::Sheet
