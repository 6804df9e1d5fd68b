#pragma once
// String ids of the texts the report viewer and its report engine use (core/stringtable.inc
// holds the texts).

namespace Zorede {

// The entry that opens the About box ("&About Zorede...").
constexpr int IDS_ABOUTBOX = 101;

// The second line of "Error creating file": the file and the reason ("%s could not be
// written: %s").
constexpr int IDS_REPORT_FILE_REASON = 64180;
// The third line when the report's stylesheet could not be written.
constexpr int IDS_REPORT_NO_STYLESHEET = 64181;
// A history file shorter than its header (its length in bytes).
constexpr int IDS_HISTORY_TOO_SHORT = 64182;

}  // namespace Zorede
