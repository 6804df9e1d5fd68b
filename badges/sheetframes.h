#pragma once
// The framed output of the workbook reader program (corvel-xlsread), written by it and parsed
// by the spreadsheet file:
//   "CORVEL-XLS 2\n", then either "ERROR <kind> <code>\n", or "SHEET <rows> <columns>\n",
//   the cells that hold something in row-major order, each "<row> <column> <byte count>:<bytes>"
//   (numbered from 0, UTF-8), and "END\n". A cell that cannot be read ends the cells with
//   "ERROR cell <code>\n" in place of "END\n".
// Kinds: missing (no such file), unreadable (code: errno), notfile, nosheet, encrypted, open, info,
// select, dimensions, cell.

namespace Badges::Sheet {

inline constexpr const char* kFrameMagic = "CORVEL-XLS 2\n";
// The longest cell text accepted (a BIFF text holds at most 32,767 characters of up to 3 bytes).
inline constexpr unsigned long kMaxCellBytes = 131072;

}  // namespace Badges::Sheet
