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

// The tool tips (and accessible names) of the page's icon buttons.
constexpr int IDS_NEW_GROUP = 64030;
constexpr int IDS_DELETE_GROUP = 64031;
constexpr int IDS_ADD_BADGES = 64032;
constexpr int IDS_DELETE_BADGES = 64033;
// The accessible names of the badges page's group list and badge list.
constexpr int IDS_BADGE_GROUPS = 64034;
constexpr int IDS_BADGE_LIST = 64035;

// The pagers page and the pager dialog: a number another record holds ("%s" the number, then
// the holder's name), a number that is no unsigned decimal, one above 10000, the tool tips of
// the add and delete pager buttons, and the accessible names of the two lists.
constexpr int IDS_PAGER_NUMBER_HELD = 64040;
constexpr int IDS_PAGER_NUMBER_NOT_NUMBER = 64041;
constexpr int IDS_PAGER_NUMBER_RANGE = 64042;
constexpr int IDS_ADD_PAGER = 64043;
constexpr int IDS_DELETE_PAGERS = 64044;
constexpr int IDS_PAGER_GROUPS = 64045;
constexpr int IDS_PAGER_LIST = 64046;

}  // namespace Badges
