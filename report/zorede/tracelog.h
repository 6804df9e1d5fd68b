#pragma once
// Where the viewer keeps its trace log. The report engine and the TFTP client trace through the
// program's one log; the viewer writes nothing into its report folder (the current directory)
// but its reports and stylesheets, so its log lives in the user's state folder.
#include <string>

namespace Zorede {

// $XDG_STATE_HOME/Zorede, or ~/.local/state/Zorede when that is not set (or not absolute).
std::string TraceFolder();

// Creates the trace folder and sends the program's log there (Zorede.log, headed with the
// viewer's name). False, with a line on standard error, when the folder cannot be made; the
// log then names a file in that folder still, so no trace falls back to the current directory.
bool OpenTraceLog();

}  // namespace Zorede
