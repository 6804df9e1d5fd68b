/*
 * Finds the user's settings folder and reads or writes single keys of an INI file in it. Nothing
 * is kept between calls: each one reads the whole file into lines and lets FindKey locate the
 * section and key. A read takes the value from the line found; a write changes or adds one line
 * and replaces the file as a whole, so other entries and comments survive.
 */
#include "report/zorede/profile.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "report/xmlreport.h"

namespace Zorede {

namespace {

// A relative path would depend on the current folder, so it counts as not set.
bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The user's home folder: $HOME, else the password database's entry.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
    // Holds the strings that the entry points to, so it has to live until pw_dir is copied into
    // the result.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Where a key stands in the lines of a file: the section header's line, the line after the
// section's last entry, and the key's own line (npos for what is missing).
struct KeyPlace {
    size_t section = std::string::npos;
    size_t sectionEnd = std::string::npos;
    size_t key = std::string::npos;
};

std::vector<std::string> ReadLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // getline removes only the line feed; a carriage return left here would be doubled when
        // the file is written back.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The first section of that name and the first matching key in it win; later duplicates are
// ignored.
KeyPlace FindKey(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
    KeyPlace place;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (!line.empty() && line.front() == '[') {
            if (place.section != std::string::npos) break;  // the next section begins
            size_t close = line.rfind(']');
            // In "[Window]" the bracket closes at 7, so six characters from 1 give "Window". A
            // header without a closing bracket matches nothing.
            if (close != std::string::npos && SameName(line.substr(1, close - 1), section)) {
                place.section = i;
                place.sectionEnd = i + 1;
            }
            continue;
        }
        if (place.section == std::string::npos || line.empty() || line.front() == ';') continue;
        // Blank lines and comments do not move the end, so a new key lands right after the last
        // entry and before the blank line that separates the next section.
        place.sectionEnd = i + 1;
        size_t equals = line.find('=');
        if (equals != std::string::npos && place.key == std::string::npos &&
            SameName(Trim(line.substr(0, equals)), key))
            place.key = i;
    }
    return place;
}

}  // namespace

std::string UserFolder(const char* variable, const char* underHome) {
    if (const char* folder = std::getenv(variable); IsAbsolute(folder)) return folder;
    // Without any home the folder hangs off the root, as Qt's home path does: usually it cannot
    // be made and what goes there is lost, but nothing falls back into the report folder.
    return HomeFolder() + "/" + underHome;
}

std::string ProfilePath() {
    return UserFolder("XDG_CONFIG_HOME", ".config") + "/Zorede/Zorede.ini";
}

std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key) {
    const std::vector<std::string> lines = ReadLines(file);
    const KeyPlace place = FindKey(lines, section, key);
    if (place.key == std::string::npos) return {};
    const std::string& line = lines[place.key];
    // Cuts at the first equals sign, so "a=b=c" gives "b=c". A missing key and an empty value both
    // read as empty.
    return Trim(line.substr(line.find('=') + 1));
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    // A line break would split the entry in two, an equals sign in the key would move the cut, and
    // a key starting with a bracket would read as a section header.
    if (value.find_first_of("\r\n") != std::string::npos ||
        key.find_first_of("=\r\n[") != std::string::npos) {
        Ravik2::Trace("WriteProfileString -- refused a key or value with a line break in %s", file.c_str());
        return false;
    }
    std::vector<std::string> lines = ReadLines(file);
    const KeyPlace place = FindKey(lines, section, key);
    const std::string entry = key + "=" + value;
    if (place.key != std::string::npos) {
        // The line keeps its place, but its old spacing and the old spelling of the key are
        // replaced.
        lines[place.key] = entry;
    } else if (place.section != std::string::npos) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd), entry);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string text;
    // Every line ends in CR LF from here on, whatever the file had before.
    for (const std::string& line : lines) text += line + "\r\n";

    std::error_code error;
    // The error is not looked at: if the folder is missing, the write below fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    if (!WriteFileReplacing(file, text)) {
        Ravik2::Trace("WriteProfileString -- cannot write %s", file.c_str());
        return false;
    }
    return true;
}

}  // namespace Zorede
