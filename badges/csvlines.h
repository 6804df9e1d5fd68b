#pragma once
// Reads a text file line by line with memory bound by the longest line kept: a line ends at a
// line feed (a carriage return before it is dropped); a last line without an end still counts.
// A line longer than the limit is not kept: only its length is told, so a file of millions of
// separators on one line costs no more than one buffer. Only regular files are read: a named
// pipe, a device or a folder is refused before anything is read from it. Qt-free.
#include <cstddef>
#include <string>

namespace Badges {

class CCsvLines {
public:
    // The longest line kept; any longer one is told with its length only.
    static constexpr size_t kMaxLine = 65536;

    CCsvLines() = default;
    ~CCsvLines();
    CCsvLines(const CCsvLines&) = delete;
    CCsvLines& operator=(const CCsvLines&) = delete;

    // Opens a regular file. False, with errno's text in Error(), when it cannot be opened or is
    // not a regular file.
    bool Open(const std::string& path);
    // The next line into line; tooLong tells a line over kMaxLine (line then empty). False at
    // the end of the file or on a read error (Error() then says which).
    bool Next(std::string& line, bool& tooLong);
    // Whether a NUL byte was in anything read so far, also in lines that were too long.
    bool SawNul() const { return m_sawNul; }
    // Whether the file begins with the signature of a compound document (an .xls workbook).
    bool IsWorkbook() const { return m_workbook; }
    const std::string& Error() const { return m_error; }

private:
    bool Fill();

    int m_fd = -1;
    std::string m_buffer;
    size_t m_at = 0;
    bool m_end = false;
    bool m_sawNul = false;
    bool m_workbook = false;
    bool m_first = true;
    std::string m_error;
};

}  // namespace Badges
