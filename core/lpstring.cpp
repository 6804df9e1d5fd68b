#include "core/lpstring.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "corvel_version.h"

namespace {

constexpr size_t kFormatBuffer = 1024;

// Formats into the fixed buffer; false when formatting fails. A longer result is cut to 1023.
bool FormatInto(std::string& out, const char* format, va_list args) {
    char buffer[kFormatBuffer];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return false;
    out.assign(buffer, std::min<size_t>(static_cast<size_t>(n), kFormatBuffer - 1));
    return true;
}

}  // namespace

CAnsiString CAnsiString::FormatNew(const char* format, ...) {
    CAnsiString result;
    va_list args;
    va_start(args, format);
    if (!FormatInto(result.m_text, format, args)) result.m_text = format;
    va_end(args);
    return result;
}

void CAnsiString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!FormatInto(m_text, format, args)) m_text = format;
    va_end(args);
}

void CAnsiString::TrimLeft(char c) {
    const size_t first = m_text.find_first_not_of(c);
    if (first == std::string::npos)
        m_text.clear();
    else
        m_text.erase(0, first);
}

void CAnsiString::TrimRight(char c) {
    const size_t last = m_text.find_last_not_of(c);
    if (last == std::string::npos)
        m_text.clear();
    else
        m_text.erase(last + 1);
}

void CAnsiString::MakeLower() {
    for (char& c : m_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CAnsiString::MakeUpper() {
    for (char& c : m_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

CAnsiString CAnsiString::Mid(int start, int count) const {
    if (start < 0) start = 0;
    if (count <= 0 || static_cast<size_t>(start) >= m_text.size()) return CAnsiString();
    return CAnsiString(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

CAnsiString CAnsiString::Right(int n) const {
    if (n <= 0) return CAnsiString();
    if (static_cast<size_t>(n) >= m_text.size()) return *this;
    return CAnsiString(m_text.substr(m_text.size() - static_cast<size_t>(n)));
}

int CAnsiString::Replace(const std::string& oldText, const std::string& newText) {
    if (oldText.empty()) return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = m_text.find(oldText, pos)) != std::string::npos) {
        m_text.replace(pos, oldText.size(), newText);
        pos += newText.size();
        ++count;
    }
    return count;
}

void CAnsiString::Insert(int position, const std::string& text) {
    if (position < 0) return;
    if (static_cast<size_t>(position) >= m_text.size())
        m_text += text;
    else
        m_text.insert(static_cast<size_t>(position), text);
}

int CAnsiString::Remove(char c) {
    const size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), c), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CStringArrayEx::Find(const std::string& text) const {
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i] == text) return static_cast<int>(i);
    return -1;
}

std::string CDirectoryWrapper::GetCurrentDirectory() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return std::string();
    return buffer;
}

bool CDirectoryWrapper::MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool CDirectoryWrapper::ChangeDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

int64_t CDirectoryWrapper::GetFileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t CDirectoryWrapper::GetAccessTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_atime);
}

bool CDirectoryWrapper::IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CDirectoryWrapper::IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint16_t CDirectoryWrapper::GetMode(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<uint16_t>(st.st_mode);
}

bool CDirectoryWrapper::ListFiles(CStringArrayEx& out, const std::string& directory, bool regularOnly) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return false;
    const bool endsWithSeparator =
        !directory.empty() && (directory.back() == '/' || directory.back() == '\\');
    const std::string prefix = endsWithSeparator ? directory : directory + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (regularOnly && !IsRegularFile(prefix + name)) continue;
        out.push_back(name);
    }
    ::closedir(dir);
    return true;
}

namespace Ravik2 {

void SortDWordArray(CDWordArray& values, bool ascending) {
    if (ascending)
        std::sort(values.begin(), values.end());
    else
        std::sort(values.begin(), values.end(), [](uint32_t a, uint32_t b) { return a > b; });
}

std::string GetProductVersion() {
    return CORVEL_PRODUCT_VERSION;
}

}  // namespace Ravik2
