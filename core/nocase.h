#pragma once
// Comparison and hashing of texts without regard to letter case, as the store compares field
// keys, type names and record names: ASCII capitals fold to small letters (as the C runtime's
// _stricmp does), every other byte compares as its unsigned value.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Ravik2::store {

inline unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

inline int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Equal bytes fold alike: skip them eight at a time.
    for (uint64_t x, y; i + 8 <= n; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const unsigned char x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
    // Texts spelled alike (the usual case) need no folding.
    return a.size() == b.size() && (a == b || CompareNoCase(a, b) == 0);
}

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

// The text with its capitals folded.
inline std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(Fold(c));
    return out;
}

// Eight bytes of text folded at once: ASCII capitals become small letters, other bytes stay.
inline uint64_t FoldWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t low = word & ~kHigh;
    const uint64_t atLeastA = low + kOnes * (0x80 - 'A');
    const uint64_t aboveZ = low + kOnes * (0x80 - 'Z' - 1);
    return word | ((atLeastA & ~aboveZ & ~word & kHigh) >> 2);
}

inline uint64_t LoadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}
inline uint64_t LoadHalf(const char* p) {
    uint32_t half;
    std::memcpy(&half, p, 4);
    return half;
}

// Hash of a text, eight bytes at a time; with kNoCase texts that differ only in letter case
// hash alike.
template <bool kNoCase>
uint32_t HashText(std::string_view text) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    const auto mix = [&hash](uint64_t word) {
        if (kNoCase) word = FoldWord(word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    };
    const char* p = text.data();
    const size_t n = text.size();
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) mix(LoadWord(p + i));
        if (i < n) mix(LoadWord(p + n - 8));  // the last bytes, overlapping the word before
    } else if (n >= 4) {
        mix(LoadHalf(p) | (LoadHalf(p + n - 4) << 32));
    } else if (n > 0) {
        mix(uint64_t{static_cast<unsigned char>(p[0])} | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
            uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
    // Every input bit reaches the low bits (the slot number).
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return static_cast<uint32_t>(hash);
}

// Hash and equality of texts for the hash tables (core/flattable.h): exact, or without regard
// to letter case.
struct ExactText {
    static uint32_t Hash(std::string_view text) { return HashText<false>(text); }
    static bool Equal(std::string_view a, std::string_view b) { return a == b; }
};
struct NoCaseText {
    static uint32_t Hash(std::string_view text) { return HashText<true>(text); }
    static bool Equal(std::string_view a, std::string_view b) { return EqualNoCase(a, b); }
};

}  // namespace Ravik2::store
