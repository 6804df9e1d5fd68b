#include "core/profile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/filewriter.h"
#include "core/log.h"
#include "core/numbers.h"

namespace Ravik2 {

namespace {

// One line of an ini file with its own line end ("\r\n", "\n", "\r" or none for an unended
// last line), so a rewrite can keep every byte it does not change.
struct ProfileLine {
    std::string text;
    std::string end;
};

// Reads the file's lines. A missing file is an empty file (true, exists false); a file that
// exists but cannot be read gives false.
bool ReadProfileLines(const std::string& fileName, std::vector<ProfileLine>& lines, bool& exists) {
    lines.clear();
    exists = false;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return errno == ENOENT;
    exists = true;
    std::string bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        errno = readError;
        return false;
    }
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t stop = bytes.find_first_of("\r\n", pos);
        ProfileLine line;
        if (stop == std::string::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.text = bytes.substr(pos, stop - pos);
            const size_t endLength = bytes.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
            line.end = bytes.substr(stop, endLength);
            pos = stop + endLength;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

std::string TrimBlanks(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// The name of a "[name]" line; false for any other line.
bool SectionName(const std::string& line, std::string& name) {
    const std::string text = TrimBlanks(line);
    if (text.empty() || text[0] != '[') return false;
    const size_t close = text.find(']');
    name = TrimBlanks(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Whether a line is "key=value" for the key (compared without regard to case or blanks).
bool IsKeyLine(const std::string& line, const std::string& key, std::string* value = nullptr) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    if (strcasecmp(TrimBlanks(line.substr(0, equals)).c_str(), key.c_str()) != 0) return false;
    if (value) *value = TrimBlanks(line.substr(equals + 1));
    return true;
}

// Where the section's lines are: the header's index and the index after its last line; false
// when the file has no such section.
bool FindSection(const std::vector<ProfileLine>& lines, const std::string& section, size_t& header,
                 size_t& end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i].text, name) || strcasecmp(name.c_str(), section.c_str()) != 0) continue;
        header = i;
        end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].text, name)) ++end;
        return true;
    }
    return false;
}

// Writes the whole file anew: a temporary file beside the target with the target's mode (and
// owner, where allowed), renamed over it. A file that exists but may not be written (no write
// permission for us, or its owner's write bit cleared: read-only) stays as it is.
bool ReplaceProfileFile(const std::string& fileName, bool exists, const std::string& bytes) {
    const std::string target = LinkTarget(fileName);
    // A new file may hold texts of the site: the owner's alone (the writer's mode).
    struct stat info {};
    const bool known = exists && ::stat(target.c_str(), &info) == 0;
    if (known) {
        if ((info.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) {
            Trace("WriteProfileInt -- %s is read-only; nothing written", target.c_str());
            return false;
        }
    }
    // Another user's file keeps its owner where we may set it (root); else it becomes ours.
    std::string reason;
    if (!WriteFileAtomically(target, bytes, reason, {.keepOwner = true})) {
        Trace("WriteProfileInt -- %s", reason.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& fileName) {
    std::vector<ProfileLine> lines;
    bool exists = false;
    if (!ReadProfileLines(fileName, lines, exists)) {
        // Writing over a file that could not be read would lose what it holds.
        Trace("WriteProfileInt -- cannot read %s (%s); nothing written", fileName.c_str(),
              std::strerror(errno));
        return false;
    }
    // New lines take the file's own line end (its first), CRLF in a file that has none.
    std::string lineEnd = "\r\n";
    for (const ProfileLine& line : lines)
        if (!line.end.empty()) {
            lineEnd = line.end;
            break;
        }
    const std::string entry = key + "=" + std::to_string(value);

    size_t header = 0, end = 0;
    if (!FindSection(lines, section, header, end)) {
        std::vector<ProfileLine> added{{"[" + section + "]", lineEnd}, {entry, lineEnd}};
        // A file whose last line has no line end gets the section in front, so that line stays
        // exactly as it was (the text loader reads only ended lines).
        const bool unended = !lines.empty() && lines.back().end.empty();
        lines.insert(unended ? lines.begin() : lines.end(), added.begin(), added.end());
    } else {
        bool found = false;
        for (size_t i = header + 1; i < end && !found; ++i)
            if (IsKeyLine(lines[i].text, key)) {
                lines[i].text = entry;
                found = true;
            }
        if (!found) {
            // After the section's last ended line that is not blank (else after its header).
            size_t at = header;
            for (size_t i = header + 1; i < end; ++i)
                if (!lines[i].end.empty() && !TrimBlanks(lines[i].text).empty()) at = i;
            if (lines[at].end.empty()) lines[at].end = lineEnd;  // an unended header line
            lines.insert(lines.begin() + static_cast<long>(at + 1), ProfileLine{entry, lineEnd});
        }
    }

    std::string bytes;
    for (const ProfileLine& line : lines) bytes += line.text + line.end;
    return ReplaceProfileFile(fileName, exists, bytes);
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& fileName) {
    std::vector<ProfileLine> lines;
    bool exists = false;
    size_t header = 0, end = 0;
    if (!ReadProfileLines(fileName, lines, exists) || !FindSection(lines, section, header, end))
        return defaultValue;
    std::string value;
    for (size_t i = header + 1; i < end; ++i)
        if (IsKeyLine(lines[i].text, key, &value)) {
            // Signed decimal as atoi reads it (no digits: 0), held to the range of int.
            return AtoI32(value.c_str());
        }
    return defaultValue;
}

}  // namespace Ravik2
