#pragma once
// Letter case of Windows-1252 text, for finds that ignore it: every small letter of the code
// page has its capital (ASCII a-z, š œ ž ÿ at 0x9A 0x9C 0x9E 0xFF, à-þ at 0xE0-0xFE but the
// division sign 0xF7). ß (0xDF) and µ (0xB5) have no capital of their own and stay.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Ravik2 {

namespace detail {
constexpr std::array<unsigned char, 256> MakeCp1252Upper() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        int upper = b;
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) upper = b - 0x20;
        if (b == 0x9A || b == 0x9C || b == 0x9E) upper = b - 0x10;
        if (b == 0xFF) upper = 0x9F;
        table[static_cast<size_t>(b)] = static_cast<unsigned char>(upper);
    }
    return table;
}
inline constexpr std::array<unsigned char, 256> kCp1252Upper = MakeCp1252Upper();
}  // namespace detail

// The capital of one Windows-1252 byte (the byte itself when it has none).
inline char Cp1252Upper(char c) {
    return static_cast<char>(detail::kCp1252Upper[static_cast<unsigned char>(c)]);
}

// The text with every small letter made its capital, written to out (whose storage is reused).
inline void Cp1252UpperCase(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i] = Cp1252Upper(text[i]);
}

// Whether text holds wanted (already in capitals) in any letter case; upper is scratch.
inline bool ContainsNoCaseCp1252(std::string_view text, std::string_view wanted, std::string& upper) {
    Cp1252UpperCase(text, upper);
    return upper.find(wanted) != std::string::npos;
}

}  // namespace Ravik2
