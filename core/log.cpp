#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/debugout.h"
#include "core/lpstring.h"
#include "core/ticks.h"
#include "core/tracefold.h"

namespace {

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Splits a path into drive ("C:"), directory (up to and including the last separator),
// base name and extension (from the last "." of the last path element).
struct PathParts {
    std::string drive, directory, base, extension;
};

PathParts SplitPath(const std::string& path) {
    PathParts parts;
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        parts.drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    size_t slash = rest.find_last_of("/\\");
    if (slash != std::string::npos) {
        parts.directory = rest.substr(0, slash + 1);
        rest = rest.substr(slash + 1);
    }
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        parts.extension = rest.substr(dot);
        rest = rest.substr(0, dot);
    }
    parts.base = rest;
    return parts;
}

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    size_t pos = text.find(what);
    if (pos != std::string::npos) text.replace(pos, what.size(), with);
    return text;
}

std::string BareName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RotatedName(const std::string& pattern, int number, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*i", digits, number);
    return ReplaceFirst(pattern, "%s", buffer);
}

// Local time with milliseconds.
struct LocalNow {
    std::tm tm{};
    int milliseconds = 0;
};

LocalNow Now() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalNow result;
    localtime_r(&seconds, &result.tm);
    auto sinceEpoch = now.time_since_epoch();
    result.milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
    if (result.milliseconds < 0) result.milliseconds += 1000;
    return result;
}

// Opens a log file for appending (or anew, truncated), made readable by its owner alone when it
// is new: the log names users and devices of the site. A file that exists keeps its mode; a
// symbolic link in its place is not followed (it would send the log into another file).
std::FILE* OpenLogFile(const std::string& name, bool truncate) {
    const int fd = ::open(name.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, truncate ? "w+" : "a+");
    if (!file) ::close(fd);
    return file;
}

}  // namespace

namespace Ravik2 {

std::string TimeOfDay() {
    LocalNow now = Now();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d:%d:%d.%d", now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec,
                  now.milliseconds);
    return buffer;
}

std::string FormatMessage(const char* format, va_list args) {
    char buffer[500] = {};
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

}  // namespace Ravik2

using Ravik2::FormatMessage;
using Ravik2::TimeOfDay;

CAppLog::CAppLog() : m_startTime(std::time(nullptr)) {}

CAppLog::~CAppLog() {
    CloseFile();
}

std::string CAppLog::GetCurrentFileName() {
    return ReplaceFirst(GetFileNamePattern(), "%s", "");
}

std::string CAppLog::GetFileNamePattern() {
    if (m_fileName.empty()) m_fileName = ChangeExtension("LogFile%s", "LOG");
    if (m_fileName.find("%s") == std::string::npos) {
        PathParts parts = SplitPath(m_fileName);
        m_fileName = parts.drive + parts.directory + parts.base + "%s" + parts.extension;
    }
    return m_fileName;
}

void CAppLog::Open(const std::string& name, int files) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_started = false;
    m_silent = false;
    m_keptFiles = files;
    m_fileName = name;
    CloseFile();
}

void CAppLog::Silence() {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_silent = true;
    CloseFile();
}

std::string CAppLog::MakeDirectoryFor(const std::string& name) {
    std::string directory = GetDirectory(name);
    ::mkdir(directory.c_str(), 0700);  // the owner's alone; an existing directory is no error
    return directory;
}

bool CAppLog::Start() {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::string name = GetCurrentFileName();
    MakeDirectoryFor(name);
    if (name.size() >= 2 && name[1] == ':')
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (m_keptFiles > 1) {
        CloseFile();
        name = Rotate(GetFileNamePattern(), m_keptFiles, 3);
    }
    CloseFile();
    std::remove(name.c_str());
    m_file = OpenLogFile(name, m_keptFiles != 0);
    if (!m_file) return false;
    m_started = true;
    std::string header = GetHeader();
    if (!header.empty()) WriteRaw(header);
    return true;
}

std::string CAppLog::Rotate(const std::string& pattern, int files, int digits) {
    std::string live = ReplaceFirst(pattern, "%s", "");
    CStringArrayEx names;
    CDirectoryWrapper::ListFiles(names, GetDirectory(live), true);
    auto listed = [&](const std::string& bare) {
        return std::find(names.begin(), names.end(), bare) != names.end();
    };
    if (!listed(BareName(live))) return live;

    int highest = 0;
    for (int n = files - 1; n >= 1; --n) {
        if (listed(BareName(RotatedName(pattern, n, digits)))) {
            highest = n;
            break;
        }
    }
    if (highest < files - 1) {
        std::rename(live.c_str(), RotatedName(pattern, highest + 1, digits).c_str());
        return live;
    }
    std::remove(RotatedName(pattern, 1, digits).c_str());
    for (int j = 1; j <= files - 2; ++j)
        std::rename(RotatedName(pattern, j + 1, digits).c_str(), RotatedName(pattern, j, digits).c_str());
    std::rename(live.c_str(), RotatedName(pattern, files - 1, digits).c_str());
    return live;
}

bool CAppLog::EnsureOpen() {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_started && !Start()) return false;
    // A live file at the size limit starts a new one, once: the new file holds only the header,
    // which may itself exceed a very small limit.
    for (bool mayRotate = true;; mayRotate = false) {
        std::string name = GetCurrentFileName();
        MakeDirectoryFor(name);
        CloseFile();
        m_file = OpenLogFile(name, false);
        if (!m_file) return false;
        std::fseek(m_file, 0, SEEK_END);
        long size = std::ftell(m_file);
        if (!mayRotate || m_keptFiles <= 0 || size < m_maxSize) return true;
        CloseFile();
        m_started = false;
        if (!Start()) return false;
    }
}

void CAppLog::CloseFile() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CAppLog::WriteLine(const std::string& text) {
    std::string line;
    if (m_threadIdPrefix) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "[0x%08lX] ", static_cast<unsigned long>(syscall(SYS_gettid)));
        line = prefix;
    }
    line += FormatTime(0) + " " + text;
    return WriteRaw(line);
}

bool CAppLog::ShouldWrite(int) {
    return true;
}

bool CAppLog::IsReady() {
    return true;
}

void CAppLog::SetTimeFormat(const std::string& format) {
    m_timeFormat = format;
}

std::string CAppLog::GetTimeFormat() {
    return m_timeFormat.empty() ? "%a %b %d, %Y %H:%M:%S" : m_timeFormat;
}

std::string CAppLog::FormatTime(std::time_t t) {
    return Ravik2::AsctimeText(t == 0 ? std::time(nullptr) : t);
}

bool CAppLog::SetTag(const std::string& tag) {
    m_tag = tag;
    m_tagFlag = !tag.empty();
    return m_tagFlag;
}

std::string CAppLog::GetHeader() {
    std::string version = Ravik2::GetProductVersion();
    std::replace(version.begin(), version.end(), ',', '.');
    const std::string title = m_programTitle.empty() ? "Vava Programmer application" : m_programTitle;
    const std::string name = m_programName.empty() ? "VavaProgrammer" : m_programName;
    return title + "\nStarted at " + FormatTime(0) + "\n\n" + name + "  version " + version + "\n\n\n";
}

void CAppLog::SetProgramName(const std::string& title, const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_programTitle = title;
    m_programName = name;
}

bool CAppLog::CanRotate() {
    return true;
}

bool CAppLog::WriteRaw(const std::string& text) {
    if (text.empty()) return true;
    std::string normalised;
    normalised.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_silent) return true;
    if (!EnsureOpen()) return false;
    std::fwrite(normalised.data(), 1, normalised.size(), m_file);
    CloseFile();
    return true;
}

void CAppLog::SetMaxSize(int size) {
    if (size > 0) m_maxSize = size;
}

int CAppLog::GetMaxSize() {
    return m_maxSize;
}

uint32_t CAppLog::GetExtraValue() {
    return m_extraValue;
}

std::string CAppLog::GetDirectory(const std::string& path) {
    PathParts parts = SplitPath(Trim(path));
    std::string directory = parts.drive + parts.directory;
    // A bare file name lives in the current directory; "/" would send the rotation to the root.
    if (directory.empty()) return "./";
    if (directory.back() != '/' && directory.back() != '\\') directory += '/';
    return directory;
}

std::string CAppLog::ChangeExtension(const std::string& path, const std::string& extension) {
    PathParts parts = SplitPath(Trim(path));
    std::string dotted = (!extension.empty() && extension[0] == '.') ? extension : "." + extension;
    return parts.drive + parts.directory + parts.base + dotted;
}

CAppLog& AppLog() {
    static CAppLog log;
    return log;
}

namespace Ravik2 {

namespace {

// One log line per trace, whatever its values hold (a device's text may carry line breaks that
// would forge lines): line breaks and other control characters in the message show escaped;
// the line ends the message's format gives stay.
std::string EscapeControls(std::string message) {
    size_t end = message.size();
    while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) --end;
    size_t i = 0;
    while (i < end && static_cast<unsigned char>(message[i]) >= 0x20 && message[i] != 0x7F) ++i;
    if (i == end) return message;
    std::string out = message.substr(0, i);
    for (; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + message.substr(end);
}

std::string TimedLine(const std::string& message) {
    std::string line = "[";
    line += TimeOfDay();
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

void WriteSummaries(const std::vector<std::string>& summaries) {
    for (const std::string& summary : summaries) {
        const std::string line = TimedLine(summary);
        AppLog().WriteRaw(line);
        OutputDebugString(line);
    }
}

}  // namespace

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = EscapeControls(FormatMessage(format, args));
    va_end(args);
    // The debugger output sees every line; the log file folds the repeated ones.
    std::vector<std::string> summaries;
    const bool write = TraceFold().Admit(format, message, summaries);
    WriteSummaries(summaries);
    // A folded line that no debugger output wants is not made at all (a load traces every
    // hundred records).
    if (!write && !DebugOutputWanted()) return;
    const std::string line = TimedLine(message);
    if (write) AppLog().WriteRaw(line);
    OutputDebugString(line);
}

void FlushTraceFolds() {
    std::vector<std::string> summaries;
    TraceFold().Flush(summaries);
    WriteSummaries(summaries);
}

}  // namespace Ravik2
