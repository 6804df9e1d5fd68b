#pragma once
// String ids of the UI texts the report viewer's window uses (core/stringtable.inc holds the
// texts).

namespace Zorede {

// The entry that opens the About box ("&About Zorede...").
constexpr int IDS_ABOUTBOX = 101;

}  // namespace Zorede
