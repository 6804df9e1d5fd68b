#pragma once
// The row text of the spreadsheet file: one line per row, fields split and joined by a
// separator of one or more characters. Reading follows RFC 4180 on one line: a field may be
// quoted or not, a quoted field may hold the separator and doubled quotes, and the quotes around
// a field are removed; a stray quote is kept as a character and never fails. Qt-free.
#include <string>
#include <string_view>
#include <vector>

namespace Badges::Sheet {

// Splits one row text into its fields. An empty line is one empty field; an empty separator
// keeps the whole line as one field.
void SplitRow(std::string_view line, std::string_view separator, std::vector<std::string>& fields);
// As SplitRow, but keeps at most the first `most` fields.
void SplitRow(std::string_view line, std::string_view separator, std::vector<std::string>& fields,
              size_t most);

// The number of fields SplitRow would give, found without keeping any of them.
size_t CountFields(std::string_view line, std::string_view separator);

// Whether a line ends inside a quoted field (one that continues on the next line, as a cell
// with a line break is written). inQuotes: the line begins inside a quoted field left open by
// the line before.
bool EndsInQuotes(std::string_view line, std::string_view separator, bool inQuotes);

// Joins fields into a row text: every field between double quotes, a quote inside doubled.
// emptyCell stands in for an empty field (a workbook cell is never empty: one blank).
std::string JoinRow(const std::vector<std::string>& fields, std::string_view separator,
                    std::string_view emptyCell = {});

// True when a field holds a carriage return or a line feed (a row is one line of the file).
bool HoldsLineBreak(const std::vector<std::string>& fields);

}  // namespace Badges::Sheet
