#pragma once
// Integer values in ini files, written so that every other byte of the file stays.
#include <string>

namespace Ravik2 {

// Writes "key=value" into the section of an ini file (section and key compared without regard
// to case), creating either when missing: only that key's line changes (or is added) and every
// other byte of the file stays as it was. The file keeps its mode, and a symlink stays a link
// (its target is written). False, with nothing written (logged), when the file exists but
// cannot be read, is read-only or may not be written, or when it cannot be written.
bool WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& fileName);
// The key's value in the section of an ini file read as a signed decimal number (atoi: no
// digits read 0); the default when the file, the section or the key is missing.
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& fileName);

}  // namespace Ravik2
