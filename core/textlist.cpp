#include "core/textlist.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Ravik2 {

bool IsNumeric(const std::string& text) {
    if (text.empty()) return false;
    for (size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') return false;
    return true;
}

void Split(const std::string& text, char delimiter, std::vector<std::string>& pieces) {
    size_t start = 0;
    for (size_t pos; (pos = text.find(delimiter, start)) != std::string::npos; start = pos + 1)
        pieces.push_back(text.substr(start, pos - start));
    pieces.push_back(text.substr(start));
}

int FindInArray(const std::vector<std::string>& array, const std::string& text, int start) {
    if (start < 0 || static_cast<size_t>(start) >= array.size()) return -1;
    for (size_t i = 0; i < array.size(); ++i)
        if (strcasecmp(array[i].c_str(), text.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<char[]> ToMultiString(const std::vector<std::string>& array, size_t& size) {
    size = 1;
    for (const auto& element : array) size += element.size() + 1;
    auto buffer = std::make_unique<char[]>(size);
    char* out = buffer.get();
    for (const auto& element : array) {
        std::memcpy(out, element.c_str(), element.size() + 1);
        out += element.size() + 1;
    }
    *out = '\0';
    return buffer;
}

std::string ToString(unsigned long value) {
    return std::to_string(value);
}

}  // namespace Ravik2
