#include "core/utils.h"

#include <netdb.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/cache.h"
#include "core/filewriter.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Ravik2 {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHex(char c) {
    return HexValue(c) >= 0;
}

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& fileName, std::vector<unsigned char>& bytes, std::string& error) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    if (failed) error = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

struct DeviceTypeText {
    const char* typeName;
    int stringId;
};

const DeviceTypeText kDeviceTypeTexts[] = {
    {"Ravik RF RDR", 10154},   {"Ravik RF Slave", 10155},  {"Ravik IR RDR", 10157}, {"Ravik LF Master", 159},
    {"Ravik LF Slave", 10158}, {"Ravik Proximity", 62857}, {"Ravik RDU", 160},      {"Ravik I/O Unit", 10156},
    {"Ravik LF", 62871},       {"Ravik ESPA", 62896},
};

}  // namespace

std::string UInt64ToHex12(uint64_t value) {
    // As "%012llX" writes it, without the formatter's cost (each look-up by id makes one).
    char buffer[16];
    size_t at = sizeof buffer;
    do {
        buffer[--at] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (at > sizeof buffer - 12) buffer[--at] = '0';
    return std::string(buffer + at, sizeof buffer - at);
}

uint64_t ParseHex64(const char* text, size_t length, size_t* count) {
    uint64_t value = 0;
    size_t used = 0;
    if (text) {
        if (length == 0) length = std::strlen(text);
        while (used < length && IsHex(text[used])) value = value * 16 + HexValue(text[used++]);
    }
    if (count) *count = used;
    return value;
}

uint64_t HexToUInt64(const std::string& text) {
    return text.empty() ? 0 : ParseHex64(text.data(), text.size(), nullptr);
}

uint64_t MacToUInt64(const std::string& mac) {
    std::string digits;
    for (char c : mac)
        if (c != ':') digits += c;
    return HexToUInt64(digits);
}

std::string UInt64ToMac(uint64_t value) {
    const std::string digits = UInt64ToHex12(value);
    if (digits.size() > 12) return "";
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 2 == 0) text += ':';
        text += digits[i];
    }
    return text;
}

bool IsValidMac(const std::string& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool ok = i % 3 == 2 ? text[i] == ':' : IsHex(text[i]);
        if (!ok) return false;
    }
    return true;
}

bool IsHexAddress(const std::string& text) {
    if (text.find(':') != std::string::npos && text.size() != 17) return false;
    for (char c : text)
        if (c != ':' && !IsHex(c)) return false;
    return true;
}

bool ParseMac(const std::string& text, char separator, unsigned char bytes[6]) {
    size_t pos = 0;
    auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    for (int group = 0; group < 6; ++group) {
        if (!IsHex(at(pos))) return false;
        int value = HexValue(at(pos++));
        char next = at(pos);
        bool last = group == 5;
        bool ends =
            last ? (next == '\0' || std::isspace(static_cast<unsigned char>(next))) : next == separator;
        if (!ends) {
            if (!IsHex(next)) return false;
            value = value * 16 + HexValue(next);
            ++pos;
            if (!last && at(pos) != separator) return false;
        }
        bytes[group] = static_cast<unsigned char>(value);
        if (!last) ++pos;  // the separator
    }
    return true;
}

uint16_t MakeWord(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

uint32_t MakeDWord(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint32_t>(b0) << 24 | static_cast<uint32_t>(b1) << 16 |
           static_cast<uint32_t>(b2) << 8 | b3;
}

bool IsNumeric(const std::string& text) {
    if (text.empty()) return false;
    for (size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') return false;
    return true;
}

void Split(const std::string& text, char delimiter, std::vector<std::string>& pieces) {
    size_t start = 0;
    for (size_t pos; (pos = text.find(delimiter, start)) != std::string::npos; start = pos + 1)
        pieces.push_back(text.substr(start, pos - start));
    pieces.push_back(text.substr(start));
}

int FindInArray(const std::vector<std::string>& array, const std::string& text, int start) {
    if (start < 0 || static_cast<size_t>(start) >= array.size()) return -1;
    for (size_t i = 0; i < array.size(); ++i)
        if (strcasecmp(array[i].c_str(), text.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<char[]> ToMultiString(const std::vector<std::string>& array, size_t& size) {
    size = 1;
    for (const auto& element : array) size += element.size() + 1;
    auto buffer = std::make_unique<char[]>(size);
    char* out = buffer.get();
    for (const auto& element : array) {
        std::memcpy(out, element.c_str(), element.size() + 1);
        out += element.size() + 1;
    }
    *out = '\0';
    return buffer;
}

uint32_t CheckSum(const std::string& fileName, uint32_t& size, uint32_t start) {
    std::FILE* probe = std::fopen(fileName.c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadWholeFile(fileName, bytes, error)) {
        Trace("(EXCEPTION) Threw exception in Ravik2::CheckSum.Exception \"%s\"\n", error.c_str());
        return 0;
    }
    size = static_cast<uint32_t>(bytes.size());
    if (bytes.empty() || (start > 0 && bytes.size() <= start)) return 0;
    uint32_t sum = 0;
    for (size_t i = start; i < bytes.size(); ++i) sum += bytes[i];
    size = static_cast<uint32_t>(bytes.size() - start);
    return sum;
}

bool IsImageFile(const std::string& fileName, const std::string& expectedId) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    unsigned char header[37];
    size_t got = std::fread(header, 1, sizeof header, file);
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        Trace("(EXCEPTION) Threw exception in Ravik2::IsImageFile.Exception \"%s\"\n", std::strerror(errno));
        return false;
    }
    if (got < sizeof header || header[0] != '*') return false;
    std::string productId(reinterpret_cast<const char*>(header + 5), 32);
    productId.resize(std::strlen(productId.c_str()));
    if (strcasecmp(productId.c_str(), expectedId.c_str()) != 0) {
        Trace("CReaderManager::UpdateFirmware::wrong file type (%s) expected (%s)\n", productId.c_str(),
              expectedId.c_str());
        return false;
    }
    return true;
}

uint64_t GetFileSize(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

std::string LinkTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    // Link by link (the last may name a file not made yet), as the kernel follows them.
    std::filesystem::path target = path;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, error); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) return path;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
    return error ? target.string() : resolved.string();
}

std::string GetFilePath(const std::string& fileName) {
    // getcwd with no buffer allocates one of the path's own length (no limit of ours).
    char* directory = getcwd(nullptr, 0);
    if (!directory) {
        Trace("GetFilePath -- no current directory (%s); %s taken as relative", std::strerror(errno),
              fileName.c_str());
        return fileName;
    }
    std::string path = std::string(directory) + "/" + fileName;
    std::free(directory);
    return path;
}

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

bool LockStore(CLPSingleLock& lock, const char* caller) {
    if (lock.Lock(CLPSingleLock::kDefaultTimeoutMs)) return true;
    Trace("%s -- the store lock was not had; the store was not used\n", caller);
    return false;
}

namespace {

// The first "<base>_<n>" from n on that no record of the type has as its "Name"; n becomes the
// number used. The caller holds the store lock, so a name not found is free.
std::string FirstFreeName(CCache& cache, const std::string& type, const std::string& base, int& n) {
    for (;; ++n) {
        std::string candidate = base;
        candidate += '_';
        candidate += std::to_string(n);
        if (cache.FindByName(candidate, type) == 0) return candidate;
    }
}

}  // namespace

void MakeUniqueName(CCache& cache, const std::string& type, const std::string& base, std::string& name) {
    CLPSingleLock lock;
    if (!LockStore(lock, "MakeUniqueName")) {
        name.clear();
        return;
    }
    int n = 0;
    name = FirstFreeName(cache, type, base, n);
}

std::string MakeUniqueNameFrom(CCache& cache, const std::string& base, const std::string& type, int& n) {
    CLPSingleLock lock;
    if (!LockStore(lock, "MakeUniqueNameFrom")) return "";
    return FirstFreeName(cache, type, base, n);
}

std::string NextObjectName(CCache& cache, const std::string& type, const std::string& base, uint32_t owner) {
    // One lock over the count's read, the name search and the count's write.
    CLPSingleLock lock;
    if (!LockStore(lock, "NextObjectName")) return "";
    int n = Int(cache, owner, Key::ObjectCount);
    std::string name = FirstFreeName(cache, type, base, n);
    cache.SetInt(owner, Key::ObjectCount, n + 1);
    return name;
}

bool GetOrphanSlaves(CCache& cache, std::vector<uint32_t>& ids) {
    CLPSingleLock lock;
    if (!LockStore(lock, "GetOrphanSlaves")) return false;
    for (uint32_t slave : OfType(cache, "NGSlaveDevice"))
        if (!cache.Exists(DWord(cache, slave, "MasterId"))) ids.push_back(slave);
    return true;
}

int DeviceTypeTextId(const std::string& typeName) {
    for (const auto& row : kDeviceTypeTexts)
        if (strcasecmp(row.typeName, typeName.c_str()) == 0) return row.stringId;
    return 0;
}

std::string GetDeviceTypeText(const std::string& typeName) {
    const int id = DeviceTypeTextId(typeName);
    return id != 0 ? GetResourceString(id) : typeName;
}

bool GetLocalHostName(char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::string name = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &info) == 0) {
        if (info && info->ai_canonname) name = info->ai_canonname;
        freeaddrinfo(info);
    }
    if (name.size() + 1 > size) {
        errno = ERANGE;
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

std::string GetLastErrorText() {
    return std::strerror(errno);
}

std::string GetExceptionMessage(const std::exception& exception) {
    std::string message = exception.what();
    if (message.size() > 254) message.resize(254);
    return message;
}

uint32_t GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

std::time_t TickToTime(uint32_t tick) {
    return std::time(nullptr) - static_cast<std::time_t>(TickDiff(GetTickCount(), tick) / 1000);
}

uint32_t TickDiff(uint32_t a, uint32_t b) {
    return a - b;
}

std::string ToString(unsigned long value) {
    return std::to_string(value);
}

unsigned RandomPort() {
    unsigned r = static_cast<unsigned>(std::rand()) & 0x7FFF;
    return 49152 + r * 16384 / 32768;
}

namespace {
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string AsctimeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s %02d %02d:%02d:%02d %d", kDayNames[tm.tm_wday % 7],
                  kMonthNames[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return buffer;
}

}  // namespace Ravik2
