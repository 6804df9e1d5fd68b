#include "badges/sheetrow.h"

namespace Badges::Sheet {

namespace {

bool SeparatorAt(std::string_view line, size_t at, std::string_view separator) {
    return line.compare(at, separator.size(), separator) == 0;
}

// Reads a quoted field that starts at line[at] == '"'; returns where the field ends (at the
// separator or the end of the line). A quote that neither doubles nor closes the field, and the
// characters after a closing quote up to the next separator, are kept as they stand.
size_t ReadQuoted(std::string_view line, size_t at, std::string_view separator, std::string& field) {
    bool quoted = true;
    ++at;
    while (at < line.size()) {
        const char c = line[at];
        if (quoted && c == '"') {
            if (at + 1 < line.size() && line[at + 1] == '"') {
                field += '"';
                at += 2;
                continue;
            }
            quoted = false;
            ++at;
            continue;
        }
        if (!quoted && SeparatorAt(line, at, separator)) break;
        field += c;
        ++at;
    }
    return at;
}

}  // namespace

void SplitRow(std::string_view line, std::string_view separator, std::vector<std::string>& fields) {
    fields.clear();
    if (separator.empty()) {
        fields.emplace_back(line);
        return;
    }
    size_t at = 0;
    for (;;) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            at = ReadQuoted(line, at, separator, field);
        } else {
            const size_t end = std::min(line.find(separator, at), line.size());
            field.assign(line.substr(at, end - at));
            at = end;
        }
        fields.push_back(std::move(field));
        if (at >= line.size()) return;
        at += separator.size();  // at a separator: another field follows, perhaps an empty one
    }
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
