#include "core/texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace {

struct StringEntry {
    int id;
    const char* text;
};

#define STRING_ENTRY(id, text) {id, text},
constexpr StringEntry kStringTable[] = {
#include "core/stringtable.inc"
};
#undef STRING_ENTRY

constexpr bool IsSortedById() {
    for (size_t i = 1; i < std::size(kStringTable); ++i)
        if (kStringTable[i - 1].id >= kStringTable[i].id) return false;
    return true;
}
static_assert(IsSortedById(), "the string table must be in ascending id order without repeats");

// The string-table load buffer holds 2000 characters with the terminator.
constexpr size_t kLoadBufferChars = 1999;

CStringTable g_overrides;
std::once_flag g_loadOnce;
std::mutex g_guard;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

}  // namespace

bool CStringTable::ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    std::string line;
    char chunk[50000];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            char c = chunk[i];
            if (c == '\r' || c == '\n') {
                if (!line.empty()) lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
    }
    std::fclose(file);
    return true;
}

bool CStringTable::Load(const std::string& fileName, const std::string& section) {
    m_texts.clear();
    std::vector<std::string> lines;
    if (!ReadLines(fileName, lines)) return false;
    std::string current;
    for (const std::string& raw : lines) {
        size_t start = 0;
        while (start < raw.size() && std::isspace(static_cast<unsigned char>(raw[start]))) ++start;
        std::string line = raw.substr(start);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']', 1);
            if (close != std::string::npos) current = line.substr(1, close - 1);
            continue;
        }
        if (current != section) continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        m_texts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return true;
}

bool CStringTable::FindById(int id, std::string& text) const {
    auto found = m_texts.find(std::to_string(id));
    if (found == m_texts.end()) return false;
    text = found->second;
    return true;
}

bool LoadTableString(int id, std::string& text) {
    auto entry = std::lower_bound(std::begin(kStringTable), std::end(kStringTable), id,
                                  [](const StringEntry& e, int value) { return e.id < value; });
    if (entry == std::end(kStringTable) || entry->id != id) return false;
    text.assign(entry->text);
    if (text.size() > kLoadBufferChars) text.resize(kLoadBufferChars);
    return true;
}

std::string GetResourceString(int id) {
    std::call_once(g_loadOnce, [] { g_overrides.Load("Vava Programmer.ini", "Corvel"); });
    std::lock_guard<std::mutex> guard(g_guard);
    std::string text;
    if (!g_overrides.FindById(id, text)) LoadTableString(id, text);
    ReplaceAll(text, "\\n", "\n");
    ReplaceAll(text, "\\t", "\t");
    ReplaceAll(text, "\\r", "\r");
    ReplaceAll(text, "\\\\", "\\");
    return text;
}

std::string FillText(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(text.size());
    auto next = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char kind = text[i + 1];
        if (kind == '%') {
            out += '%';
            ++i;
        } else if ((kind == 'd' || kind == 'i' || kind == 'u' || kind == 's') && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatResourceString(int id, std::initializer_list<std::string_view> values) {
    return FillText(GetResourceString(id), values);
}
