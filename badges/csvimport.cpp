#include "badges/csvimport.h"

#include <algorithm>
#include <cstdarg>

#include "badges/badgestext.h"
#include "badges/csvlines.h"
#include "badges/sheetrow.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/cp1252.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"

namespace Badges {

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kSeparator = ",";

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - at < length) return false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

bool HasHighByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// The badge id an RFID field names (see NeuronOfField).
bool BadgeIdOfField(const std::string& field, uint64_t& value) {
    const size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t size = field.find_last_not_of(" \t") - first + 1;
    const char* digits = field.data() + first;
    if (size > 12 || !std::all_of(digits, digits + size, IsHex)) return false;
    value = Ravik2::ParseHex64(digits, size, nullptr);
    return Ravik2::IsBadgeId(value);  // not the store's "no id", nor one a master cannot tell from it
}

}  // namespace

bool NeuronOfField(const std::string& field, std::string& neuron) {
    uint64_t value = 0;
    if (!BadgeIdOfField(field, value)) return false;
    neuron = Ravik2::UInt64ToHex12(value);
    return true;
}

bool IsBadgeName(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

void CCsvImport::Skip(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string reason = Ravik2::FormatMessage(format, args);
    va_end(args);
    Ravik2::Trace("%s", reason.c_str());
    if (m_reasons.size() < kReasonsKept) m_reasons.push_back(std::move(reason));
}

bool CCsvImport::Cancel() {
    Refuse(0, {});
    m_cancelled = true;
    return false;
}

bool CCsvImport::Refuse(int textId, const std::string& reason) {
    m_cancelled = false;
    m_textId = textId;
    m_reason = reason;
    m_lines = 0;
    ClearBadges();
    return false;
}

void CCsvImport::ClearBadges() {
    m_badges.keys = {Ravik2::Key::Name, Ravik2::Key::Neuron, Ravik2::Key::Expiry};
    m_badges.text.clear();
    m_badges.ends.clear();
    m_badgeLines.clear();
    m_badgeIds.clear();
}

bool CCsvImport::Open(const std::string& path, ImportProgress* progress) {
    m_cancelled = false;
    m_path = path;
    m_utf8 = false;
    ClearBadges();
    m_skipped = 0;
    CCsvLines file;
    if (!file.Open(path))
        return Refuse(IDS_IMPORT_UNREADABLE, "Error in opening file: " + file.Error() + "\n");
    bool valid = true, high = false, tooLong = false;
    std::string line;
    int32_t lines = 0;
    while (file.Next(line, tooLong)) {
        if (progress != nullptr && progress->stop) return Cancel();
        if (lines == INT32_MAX) return Refuse(IDS_IMPORT_UNREADABLE, "The file holds too many lines\n");
        if (lines == 0 && line.compare(0, 3, kBom) == 0) line.erase(0, 3);
        if (HasHighByte(line)) {
            high = true;
            valid = valid && IsUtf8(line);
        }
        ++lines;
        if (progress != nullptr) progress->lines = lines;
        if (file.IsWorkbook()) return Refuse(IDS_IMPORT_WORKBOOK, {});
        if (file.SawNul()) return Refuse(IDS_IMPORT_NUL_BYTES, {});
    }
    if (!file.Error().empty())
        return Refuse(IDS_IMPORT_UNREADABLE, "Error reading file: " + file.Error() + "\n");
    m_lines = lines;
    m_utf8 = valid && high;
    m_textId = 0;
    m_reason.clear();
    return true;
}

bool CCsvImport::Parse(ImportProgress* progress) {
    m_cancelled = false;
    ClearBadges();
    m_skipped = 0;
    m_reasons.clear();
    CCsvLines file;
    if (!file.Open(m_path))
        return Refuse(IDS_IMPORT_UNREADABLE, "Error in opening file: " + file.Error() + "\n");
    std::string line;
    bool tooLong = false, inQuotes = false;
    int read = 0;
    for (int number = 1; number <= m_lines && file.Next(line, tooLong); ++number) {
        if (progress != nullptr && progress->stop) return Cancel();
        if (number == 1 && line.compare(0, 3, kBom) == 0) line.erase(0, 3);
        const size_t before = m_badgeLines.size();
        if (tooLong) {
            Skip("line %d is longer than %d bytes", number, static_cast<int>(CCsvLines::kMaxLine));
            inQuotes = false;
        } else if (inQuotes) {
            Skip("line %d continues a quoted field of the line before", number);
            inQuotes = Sheet::EndsInQuotes(line, kSeparator, true);
        } else if (Sheet::EndsInQuotes(line, kSeparator, false)) {
            Skip("line %d ends inside a quoted field", number);
            inQuotes = true;
        } else {
            ParseLine(number, line);
        }
        if (m_badgeLines.size() == before) ++m_skipped;
        if (progress != nullptr) progress->lines = number;
        read = number;
    }
    if (read < m_lines) {
        // The file was cut short since it was counted: its missing lines name no badge.
        Skip("lines %d to %d are no longer in the file", read + 1, m_lines);
        m_skipped += m_lines - read;
    }
    return true;
}

void CCsvImport::ParseLine(int number, const std::string& line) {
    const size_t count = Sheet::CountFields(line, kSeparator);
    if (count < 2) {
        Skip("line %d contains wrong number of fields (%d)", number, static_cast<int>(count));
        return;
    }
    std::vector<std::string>& fields = m_fields;  // kept: its strings keep their room line to line
    Sheet::SplitRow(line, kSeparator, fields, 2);
    uint64_t badgeId = 0;
    if (!BadgeIdOfField(fields[1], badgeId)) {
        Skip("line %d: \"%s\" is no badge RFID (1 to 12 hexadecimal digits, the last 8 not all 0)", number,
             fields[1].c_str());
        return;
    }
    const std::string* name = &fields[0];
    if (m_utf8) {
        if (!Ravik2::Utf8ToCp1252(fields[0], m_name)) {
            Skip("line %d: the name \"%s\" holds a character Windows-1252 cannot hold", number,
                 fields[0].c_str());
            return;
        }
        name = &m_name;
    }
    if (!IsBadgeName(*name)) {
        Skip("line %d: the name is empty or holds a control character", number);
        return;
    }
    m_badges.Add(*name);
    m_badges.Add(Ravik2::UInt64ToHex12(badgeId));
    m_badges.Add("255");
    m_badgeLines.push_back(number);
    m_badgeIds.push_back(badgeId);
}

bool CCsvImport::Store(CCache& cache, ImportCounts& counts, ImportProgress* progress) {
    m_cancelled = false;
    counts = {0, m_skipped};
    std::string lastId;
    const bool hadLastId = cache.HasField(Ravik2::kSystemRecordId, Ravik2::Key::LastID);
    cache.GetStdString(Ravik2::kSystemRecordId, Ravik2::Key::LastID, lastId);
    std::vector<uint32_t> made;
    made.reserve(m_badgeLines.size());
    // The store makes the badges a run at a time under its lock: a snapshot (the session's
    // save) sees each badge whole or not at all, and waits at most one run. Each is made whole
    // in one step: a save never holds a badge without its RFID or its expiry.
    CCache::BatchHooks hooks;
    hooks.stop = [progress] { return progress != nullptr && progress->stop; };
    hooks.admit = [&](size_t i) {
        if (!IdTaken(cache, i)) return true;
        ++counts.skipped;
        return false;
    };
    hooks.made = [&](size_t i, uint32_t id) {
        if (id != 0) {
            made.push_back(id);
            ++counts.imported;
        } else {
            Skip("line %d: the badge could not be stored", m_badgeLines[i]);
            ++counts.skipped;
        }
        if (progress != nullptr) progress->badges = counts.imported;
    };
    if (!cache.CreateRecords(Ravik2::RecordType::Badge, m_badges, hooks)) {
        // Stopped: the badges made so far go again, and the next id is what it was.
        CLPSingleLock lock;
        Ravik2::LockStore(lock, "CCsvImport::Store");
        for (const uint32_t id : made) cache.RemoveRecordById(id);
        if (hadLastId)
            cache.SetString(Ravik2::kSystemRecordId, Ravik2::Key::LastID, lastId);
        else
            cache.DeleteField(Ravik2::kSystemRecordId, Ravik2::Key::LastID);
        counts = {};
        return Cancel();
    }
    ClearBadges();
    m_skipped = 0;
    return true;
}

bool CCsvImport::IdTaken(CCache& cache, size_t i) {
    const uint64_t badgeId = m_badgeIds[i];
    const Ravik2::IdHolder holder = Ravik2::BadgeIdHolder(cache, badgeId);
    if (!holder) return false;
    if (holder.kind == Ravik2::IdHolder::Badge && !holder.lowBitsOnly)
        Skip("Duplicate id, badge %s already uses this neuron.", Ravik2::Name(cache, holder.record).c_str());
    else
        Skip("line %d: %s", m_badgeLines[i], Ravik2::HolderText(cache, holder, badgeId).c_str());
    return true;
}

ImportCounts CCsvImport::Run(CCache& cache) {
    ImportCounts counts{0, m_lines};
    if (m_lines > 0 && Parse()) Store(cache, counts);
    return counts;
}

}  // namespace Badges
