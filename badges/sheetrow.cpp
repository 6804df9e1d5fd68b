#include "badges/sheetrow.h"

#include <cstdint>

namespace Badges::Sheet {

namespace {

bool SeparatorAt(std::string_view line, size_t at, std::string_view separator) {
    return line.compare(at, separator.size(), separator) == 0;
}

// Reads the rest of a quoted field from line[at], the first character after its opening quote;
// returns where the field ends (at the separator or the end of the line) and whether the line
// ended before the closing quote. A quote that neither doubles nor closes the field, and the
// characters after a closing quote up to the next separator, are kept as they stand. With no
// field given, nothing is kept.
size_t ReadQuoted(std::string_view line, size_t at, std::string_view separator, std::string* field,
                  bool& open) {
    open = true;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (open && c == '"') {
            const bool doubled = at + 1 < line.size() && line[at + 1] == '"';
            if (doubled && field != nullptr) *field += '"';
            at += doubled ? 1 : 0;
            open = doubled;
            continue;
        }
        if (!open && SeparatorAt(line, at, separator)) break;
        if (field != nullptr) *field += c;
    }
    return at;
}

// Reads the field that starts at line[at] into field (when given); returns where it ends.
size_t ReadField(std::string_view line, size_t at, std::string_view separator, std::string* field,
                 bool& open) {
    open = false;
    if (at < line.size() && line[at] == '"') return ReadQuoted(line, at + 1, separator, field, open);
    const size_t end = std::min(line.find(separator, at), line.size());
    if (field != nullptr) field->assign(line.substr(at, end - at));
    return end;
}

}  // namespace

void SplitRow(std::string_view line, std::string_view separator, std::vector<std::string>& fields,
              size_t most) {
    fields.clear();
    if (most == 0) return;
    if (separator.empty()) {
        fields.emplace_back(line);
        return;
    }
    bool open = false;
    for (size_t at = 0;;) {
        std::string field;
        at = ReadField(line, at, separator, &field, open);
        fields.push_back(std::move(field));
        if (at >= line.size() || fields.size() >= most) return;
        at += separator.size();  // at a separator: another field follows, perhaps an empty one
    }
}

void SplitRow(std::string_view line, std::string_view separator, std::vector<std::string>& fields) {
    SplitRow(line, separator, fields, SIZE_MAX);
}

size_t CountFields(std::string_view line, std::string_view separator) {
    if (separator.empty()) return 1;
    bool open = false;
    size_t count = 1;
    for (size_t at = ReadField(line, 0, separator, nullptr, open); at < line.size(); ++count)
        at = ReadField(line, at + separator.size(), separator, nullptr, open);
    return count;
}

bool EndsInQuotes(std::string_view line, std::string_view separator, bool inQuotes) {
    if (separator.empty()) return false;
    bool open = false;
    size_t at = inQuotes ? ReadQuoted(line, 0, separator, nullptr, open)
                         : ReadField(line, 0, separator, nullptr, open);
    while (!open && at < line.size()) at = ReadField(line, at + separator.size(), separator, nullptr, open);
    return open;
}
std::string JoinRow(const std::vector<std::string>& fields, std::string_view separator,
                    std::string_view emptyCell) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator;
        line += '"';
        const std::string_view value = fields[i].empty() ? emptyCell : std::string_view(fields[i]);
        for (const char c : value) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

bool HoldsLineBreak(const std::vector<std::string>& fields) {
    for (const std::string& field : fields)
        if (field.find_first_of("\r\n") != std::string::npos) return true;
    return false;
}

}  // namespace Badges::Sheet
