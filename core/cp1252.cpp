/*
 * Converts byte strings between Windows-1252 and UTF-8 by way of code points. Towards UTF-8, each
 * byte of 0x80 or above indexes a 256-entry table built at compile time, and the code point found
 * is encoded. The other way, one UTF-8 sequence at a time is decoded, checked and mapped back to a
 * byte, and the first failure ends the conversion. The tables are constant, so calls share no
 * changing state.
 */
#include "core/cp1252.h"

#include <array>
#include <cstdint>

namespace Ravik2 {
namespace {

// Code points of 0x80..0x9F; the rest of the code page is ISO 8859-1, so byte == code point.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr std::array<char16_t, 256> MakeTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
    return table;
}
constexpr std::array<char16_t, 256> kTable = MakeTable();

// Picks the length by the size of cp: 0x20AC takes the last branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // The table holds nothing beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. -1 on a malformed sequence
// (truncated, overlong, surrogate, beyond U+10FFFF, stray continuation byte).
int32_t DecodeUtf8(std::string_view text, size_t& pos) {
    // pos must be below text.size() here. On -1 it stays at the lead byte, so a caller has to stop
    // or move it itself.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length;
    char32_t cp;
    char32_t minimum;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // Checked before the loop, which would otherwise read past the end of a truncated sequence.
    if (text.size() - pos < static_cast<size_t>(length)) return -1;
    for (int i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    // minimum is the smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    pos += length;
    return static_cast<int32_t>(cp);
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
    return kTable[byte];
}

int CodePointToCp1252(char32_t codePoint) {
    // 0x80 to 0x9F must go through the search: U+0081 is found at index 1, but U+0080 gives -1
    // because byte 0x80 is U+20AC.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint) return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, kTable[byte]);
    }
    return out;
}

bool Utf8ToCp1252(std::string_view text, std::string& out) {
    // Collected apart from out, so text may also be a view of out.
    std::string result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const int32_t cp = DecodeUtf8(text, pos);
        if (cp < 0) return false;
        const int byte = CodePointToCp1252(static_cast<char32_t>(cp));
        if (byte < 0) return false;
        result += static_cast<char>(byte);
    }
    out = std::move(result);
    return true;
}

}  // namespace Ravik2
