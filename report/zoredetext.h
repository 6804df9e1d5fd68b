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
// After a history report: the image had no valid header, so no names were found.
constexpr int IDS_HISTORY_IMAGE_UNREAD = 64340;
// After a history report: the history is shorter than a whole one (its bytes, a whole one's
// bytes, the records read).
constexpr int IDS_HISTORY_SHORT = 64341;

}  // namespace Zorede
