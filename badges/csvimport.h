#pragma once
// The import of a badge list from a CSV file, as the enrolment dialog runs it once the
// operator confirmed: one badge per line, field 1 the name, field 2 the RFID in hexadecimal,
// further fields ignored. Each badge gets "Neuron" (12 upper-case digits), "Expiry" 255 and no
// groups. Lines that cannot become a badge are skipped with a trace line naming the line.
//
// Encoding: a UTF-8 byte-order mark is removed; a file that is valid UTF-8 throughout and holds
// bytes above 0x7F is read as UTF-8 and converted to Windows-1252; any other file is taken as
// Windows-1252. A file holding a NUL byte (UTF-16, a workbook renamed .csv) is refused whole.
//
// The file is read twice, line by line, never whole: Open counts the lines and checks the
// encoding, Parse finds the badges the lines name, Store makes them. Each may run on a worker
// thread (the store's calls take its lock), watched through ImportProgress and stopped by it.
// Qt-free.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cache.h"

namespace Badges {

struct ImportCounts {
    int imported = 0;
    int skipped = 0;
};

// Shared with the thread that shows the import: what was done so far, and a request to stop.
struct ImportProgress {
    std::atomic<int> lines{0};
    std::atomic<int> badges{0};
    std::atomic<bool> stop{false};
};

class CCsvImport {
public:
    // Reads the file once. False when it cannot be read (or is no regular file), holds a NUL
    // byte or is a workbook, or when stopped: nothing can be imported then, and
    // TextId()/Reason() say why, or Cancelled() that it was stopped.
    bool Open(const std::string& path, ImportProgress* progress = nullptr);
    // The number of lines (the n of the question before the import).
    int32_t Lines() const { return m_lines; }
    // Why Open or Parse failed: the text id of the message and the reason.
    int TextId() const { return m_textId; }
    // Whether the last Open or Run was stopped through its progress (nothing was imported).
    bool Cancelled() const { return m_cancelled; }
    const std::string& Reason() const { return m_reason; }

    // Reads the file again and keeps the badges its lines name, tracing every line that names
    // none. False when stopped or when the file can no longer be read.
    bool Parse(ImportProgress* progress = nullptr);
    // Creates a badge for every badge Parse kept whose RFID no store record has yet; counts
    // tells what was made and skipped in all. Stopped part-way, it removes the badges it made
    // and gives false: the store is as it was.
    bool Store(CCache& cache, ImportCounts& counts, ImportProgress* progress = nullptr);
    // Parse, then Store.
    ImportCounts Run(CCache& cache);
    // Why the first lines skipped by Parse and Store were (their trace lines), at most
    // kReasonsKept.
    static constexpr size_t kReasonsKept = 3;
    const std::vector<std::string>& SkipReasons() const { return m_reasons; }

private:
    bool Refuse(int textId, const std::string& reason);
    // Ends a read or run that was stopped: false, as a refusal with no text.
    bool Cancel();
    // Traces why a line was skipped and keeps the first reasons.
    void Skip(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ParseLine(int number, const std::string& line);
    // Whether the RFID of the badge kept i is taken (traced as the line's skip).
    bool IdTaken(CCache& cache, size_t i);
    void ClearBadges();

    std::string m_path;
    int32_t m_lines = 0;
    bool m_utf8 = false;
    int m_textId = 0;
    bool m_cancelled = false;
    std::string m_reason;
    // The badges Parse kept: their fields (name, RFID as 12 digits, expiry), their lines and
    // their RFIDs.
    CCache::RecordBatch m_badges;
    std::vector<int> m_badgeLines;
    std::vector<uint64_t> m_badgeIds;
    std::vector<std::string> m_fields;  // the fields of the line being read
    std::string m_name;                 // the name of the line being read, converted
    int m_skipped = 0;
    std::vector<std::string> m_reasons;
};

// The RFID field as 12 upper-case hexadecimal digits: blanks around it removed, then 1 to 12
// hexadecimal digits in either case, the last 8 not all 0 (IsBadgeId). False for anything else.
bool NeuronOfField(const std::string& field, std::string& neuron);

// Whether a name can be a badge's: not empty, and no control character (below 0x20, or 0x7F).
bool IsBadgeName(const std::string& name);

}  // namespace Badges
