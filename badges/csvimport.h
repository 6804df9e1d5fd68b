#pragma once
// The import of a badge list from a CSV file, as the enrolment dialog runs it once the
// operator confirmed: one badge per line, field 1 the name, field 2 the RFID in hexadecimal,
// further fields ignored. Each badge gets "Neuron" (12 upper-case digits), "Expiry" 255 and no
// groups. Lines that cannot become a badge are skipped with a trace line naming the line.
//
// Encoding: a UTF-8 byte-order mark is removed; a file that is valid UTF-8 throughout and holds
// bytes above 0x7F is read as UTF-8 and converted to Windows-1252; any other file is taken as
// Windows-1252. A file holding a NUL byte (UTF-16, a workbook renamed .csv) is refused whole.
// Qt-free.
#include <cstdint>
#include <string>
#include <vector>

class CCache;
namespace Ravik2 {
class CBadgeLowBits;
}

namespace Badges {

struct ImportCounts {
    int imported = 0;
    int skipped = 0;
};

class CCsvImport {
public:
    // Reads the file. False when it cannot be read or holds a NUL byte: nothing can be imported
    // then, and TextId()/Reason() say why.
    bool Open(const std::string& path);
    // The number of lines (the n of the question before the import).
    int32_t Lines() const { return static_cast<int32_t>(m_lines.size()); }
    // Why Open failed: the text id of the message and the spreadsheet's own reason.
    int TextId() const { return m_textId; }
    const std::string& Reason() const { return m_reason; }

    // Creates a badge for every line that names one whose RFID no store record has yet.
    ImportCounts Run(CCache& cache) const;

private:
    bool ImportLine(CCache& cache, int number, const std::string& line, Ravik2::CBadgeLowBits& lowBits) const;

    std::vector<std::string> m_lines;
    bool m_utf8 = false;
    int m_textId = 0;
    std::string m_reason;
};

// The RFID field as 12 upper-case hexadecimal digits: blanks around it removed, then 1 to 12
// hexadecimal digits in either case. False for anything else.
bool NeuronOfField(const std::string& field, std::string& neuron);

}  // namespace Badges
