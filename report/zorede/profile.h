#pragma once
// The viewer's own settings file, an ini of sections and "key=value" lines. Section and key
// names compare without regard to case; other sections and lines are kept as they are.
#include <string>

namespace Zorede {

// A folder of the user's: $variable when it is an absolute path; otherwise underHome in the
// user's home ($HOME when absolute, else the password database's entry). The viewer's ini and
// its trace log are found this way.
std::string UserFolder(const char* variable, const char* underHome);

// $XDG_CONFIG_HOME/Zorede/Zorede.ini, or ~/.config/Zorede/Zorede.ini when that is not set (or
// not absolute); the home is found as for the trace log, so the ini never lands in the report
// folder.
std::string ProfilePath();

// The value of the key in the section; empty when the file, section or key is missing.
std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key);

// Sets the key in the section, creating the folder, the file, the section or the key as
// needed. False (logged) when the value holds a line break or the file cannot be written; the
// file then stays as it was.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);

}  // namespace Zorede
