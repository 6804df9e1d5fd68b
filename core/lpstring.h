#pragma once
// Small value types the store, the log and the device layer build on: a byte string with
// printf formatting and the trimming/search helpers, a string array with Find, the file-system
// helper of the log, the sort of id arrays and the program's product version.
#include <cstdint>
#include <string>
#include <vector>

// An ordered list of 32-bit record ids (or other 32-bit values).
using CDWordArray = std::vector<uint32_t>;

// A byte string (8-bit code page text) with the operations the program uses.
class CAnsiString {
public:
    CAnsiString() = default;
    explicit CAnsiString(std::string text) : m_text(std::move(text)) {}

    static CAnsiString FromStdString(const std::string& text) { return CAnsiString(text); }
    // A null pointer gives the empty string.
    static CAnsiString FromCString(const char* text) {
        return CAnsiString(text ? std::string(text) : std::string());
    }
    // printf-formatted; when formatting fails the value is the format text itself.
    static CAnsiString FormatNew(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Assigns the printf-formatted text, cut to 1023 characters.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void TrimLeft(char c);
    void TrimRight(char c);
    void MakeLower();
    void MakeUpper();
    CAnsiString Mid(int start, int count) const;
    CAnsiString Left(int n) const { return Mid(0, n); }
    CAnsiString Right(int n) const;
    // Replaces every occurrence of oldText; the search continues after the inserted text.
    int Replace(const std::string& oldText, const std::string& newText);
    void Insert(int position, const std::string& text);
    int Remove(char c);

    const std::string& Str() const { return m_text; }
    std::string& Str() { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    bool operator==(const CAnsiString& other) const = default;
    operator const std::string&() const { return m_text; }

private:
    std::string m_text;
};

// A string array with an exact (case-sensitive) Find.
class CStringArrayEx : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;
    int GetSize() const { return static_cast<int>(size()); }
    const std::string& GetAt(int index) const { return at(static_cast<size_t>(index)); }
    void Add(const std::string& text) { push_back(text); }
    // Index of the first element equal to text, or -1.
    int Find(const std::string& text) const;
};

// File-system helpers of the log and the store.
class CDirectoryWrapper {
public:
    virtual ~CDirectoryWrapper() = default;

    // The current working directory; empty when it cannot be read.
    static std::string GetCurrentDirectory();
    // Creates one directory level; false when it exists already or cannot be made.
    static bool MakeDirectory(const std::string& path);
    static bool ChangeDirectory(const std::string& path);
    // Size in bytes, -1 when the file does not exist.
    static int64_t GetFileSize(const std::string& path);
    // Last access time in seconds since 1970, -1 when the file does not exist.
    static int64_t GetAccessTime(const std::string& path);
    static bool IsDirectory(const std::string& path);
    static bool IsRegularFile(const std::string& path);
    // The mode bits, 0 when the file does not exist.
    static uint16_t GetMode(const std::string& path);
    // Appends the names (without the directory) of the directory's entries; with regularOnly
    // only regular files. False, with nothing added, when the directory cannot be listed.
    static bool ListFiles(CStringArrayEx& out, const std::string& directory, bool regularOnly);
};

namespace Ravik2 {

// Sorts the values in place, ascending or descending, as unsigned numbers.
void SortDWordArray(CDWordArray& values, bool ascending);

// The product version text of the program ("2, 0, 0, 35").
std::string GetProductVersion();

}  // namespace Ravik2
