#include "core/hextext.h"

#include <cstring>
#include <string>

namespace Ravik2 {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHex(char c) {
    return HexValue(c) >= 0;
}

}  // namespace

std::string UInt64ToHex12(uint64_t value) {
    // As "%012llX" writes it, without the formatter's cost (each look-up by id makes one).
    char buffer[16];
    size_t at = sizeof buffer;
    do {
        buffer[--at] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (at > sizeof buffer - 12) buffer[--at] = '0';
    return std::string(buffer + at, sizeof buffer - at);
}

uint64_t ParseHex64(const char* text, size_t length, size_t* count) {
    uint64_t value = 0;
    size_t used = 0;
    if (text) {
        if (length == 0) length = std::strlen(text);
        while (used < length && IsHex(text[used])) value = value * 16 + HexValue(text[used++]);
    }
    if (count) *count = used;
    return value;
}

uint64_t HexToUInt64(const std::string& text) {
    return text.empty() ? 0 : ParseHex64(text.data(), text.size(), nullptr);
}

uint64_t MacToUInt64(const std::string& mac) {
    std::string digits;
    for (char c : mac)
        if (c != ':') digits += c;
    return HexToUInt64(digits);
}

std::string UInt64ToMac(uint64_t value) {
    const std::string digits = UInt64ToHex12(value);
    if (digits.size() > 12) return "";
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 2 == 0) text += ':';
        text += digits[i];
    }
    return text;
}

bool IsValidMac(const std::string& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool ok = i % 3 == 2 ? text[i] == ':' : IsHex(text[i]);
        if (!ok) return false;
    }
    return true;
}

bool IsHexAddress(const std::string& text) {
    if (text.find(':') != std::string::npos && text.size() != 17) return false;
    for (char c : text)
        if (c != ':' && !IsHex(c)) return false;
    return true;
}

bool ParseMac(const std::string& text, char separator, unsigned char bytes[6]) {
    size_t pos = 0;
    auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    for (int group = 0; group < 6; ++group) {
        if (!IsHex(at(pos))) return false;
        int value = HexValue(at(pos++));
        char next = at(pos);
        bool last = group == 5;
        bool ends =
            last ? (next == '\0' || std::isspace(static_cast<unsigned char>(next))) : next == separator;
        if (!ends) {
            if (!IsHex(next)) return false;
            value = value * 16 + HexValue(next);
            ++pos;
            if (!last && at(pos) != separator) return false;
        }
        bytes[group] = static_cast<unsigned char>(value);
        if (!last) ++pos;  // the separator
    }
    return true;
}

uint16_t MakeWord(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

uint32_t MakeDWord(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint32_t>(b0) << 24 | static_cast<uint32_t>(b1) << 16 |
           static_cast<uint32_t>(b2) << 8 | b3;
}

}  // namespace Ravik2
