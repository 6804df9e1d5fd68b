#include "devices/netaddress.h"

#include <string_view>
#include <vector>

namespace Devices {
namespace {

std::vector<std::string_view> SplitDots(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

bool AllDigits(std::string_view part) {
    for (const char c : part)
        if (c < '0' || c > '9') return false;
    return true;
}

// The part's number, at most 255; -1 when it holds anything but digits.
int PartValue(std::string_view part) {
    if (!AllDigits(part)) return -1;
    int value = 0;
    for (const char c : part) {
        value = value * 10 + (c - '0');
        if (value > 255) return 256;
    }
    return value;
}

}  // namespace

std::string ShownAddress(const std::string& stored) {
    const std::vector<std::string_view> parts = SplitDots(stored);
    if (parts.size() != 4) return {};
    for (const std::string_view part : parts)
        if (part.empty() || part.size() > 3 || PartValue(part) < 0 || PartValue(part) > 255) return {};
    if (stored == "255.255.255.255") return {};
    return stored;
}

std::string FieldAddress(const std::string& typed) {
    std::vector<std::string_view> parts = SplitDots(typed);
    parts.resize(4);
    std::string address;
    for (size_t i = 0; i < parts.size(); ++i) {
        int value = PartValue(parts[i]);
        if (value < 0) value = 0;
        if (value > 255) value = 255;
        if (i) address += '.';
        address += std::to_string(value);
    }
    return address;
}

}  // namespace Devices
