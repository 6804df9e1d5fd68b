#pragma once
// String ids of the UI texts of badges/ that the specified tables do not give
// (core/stringtable.inc holds the texts).

namespace Badges {

// The CSV import: a file that cannot be read ("%s" the path, then the reason), a file holding
// NUL bytes ("%s" the path), and the summary when lines were skipped (imported, skipped).
constexpr int IDS_IMPORT_UNREADABLE = 64010;
constexpr int IDS_IMPORT_NUL_BYTES = 64011;
constexpr int IDS_IMPORT_SKIPPED = 64012;
// The accessible name of the enrolment dialog's table of candidates.
constexpr int IDS_CANDIDATES = 64013;

}  // namespace Badges
