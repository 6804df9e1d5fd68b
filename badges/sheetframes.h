#pragma once
// The framed output of the workbook reader program (corvel-xlsread), written by it and parsed
// by the spreadsheet file:
//   "CORVEL-XLS 1\n", then either "ERROR <kind> <code>\n", or "SHEET <rows> <columns>\n",
//   rows times columns cells, each "<byte count>:<bytes>" (UTF-8; empty for an empty cell),
//   and "END\n".
// Kinds: missing (no such file), nosheet, encrypted, open, info, select, dimensions, cell.

namespace Badges::Sheet {

inline constexpr const char* kFrameMagic = "CORVEL-XLS 1\n";
// The longest cell text accepted (a BIFF text holds at most 32,767 characters of up to 3 bytes).
inline constexpr unsigned long kMaxCellBytes = 131072;

}  // namespace Badges::Sheet
