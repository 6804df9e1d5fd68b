/*
 * Turns decimal seconds into milliseconds by working on the digits themselves, so no
 * floating-point rounding can creep in. The text is split into a digit string and a power of ten,
 * the power is raised by three, and only then is an integer built.
 */
#include "core/duration.h"

#include <string>

#include "core/numbers.h"

namespace Ravik2 {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool SecondsTextToMilliseconds(std::string_view text, uint32_t& ms) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        ms = 0;
        return true;
    }
    size_t i = 0;
    if (text[i] == '+') ++i;

    // The significant digits of the number and the power of ten that scales them.
    std::string digits;
    // For "2.5" the digits are "25" and the scale is -1; adding 3 gives 2, and 25 * 100 is 2500
    // ms.
    long long scale = 0;
    size_t mantissaDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) {
            digits += text[i];
            --scale;
        }
    }
    // Refuses ".", "+" and "e5", while "5." and ".5" pass.
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size() || !IsDigit(text[i])) return false;
        long long exponent = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            // Any exponent past this bound gives 0 or an overflow anyway.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        }
        scale += negative ? -exponent : exponent;
    }
    if (i != text.size()) return false;

    scale += 3;  // seconds to milliseconds
    // Without leading zeros the length of the string tells the size of the number, which the
    // checks below rely on.
    digits = StripLeadingZeros(digits);
    if (digits.empty()) {
        ms = 0;
        return true;
    }
    if (scale < 0) {
        // Drop the digits below one millisecond.
        long long drop = -scale;
        // "0.0004" arrives here as "4" with scale -1: its one digit is dropped and the result is
        // 0.
        if (drop >= static_cast<long long>(digits.size())) {
            ms = 0;
            return true;
        }
        digits.resize(digits.size() - static_cast<size_t>(drop));
        scale = 0;
    }
    // 0xFFFFFFFF has ten digits. Stopping longer numbers here keeps the 64-bit arithmetic below
    // from overflowing; the exact limit is tested afterwards.
    if (static_cast<long long>(digits.size()) + scale > 10) return false;
    uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
    for (long long k = 0; k < scale; ++k) value *= 10;
    if (value > 0xFFFFFFFFull) return false;
    ms = static_cast<uint32_t>(value);
    return true;
}

}  // namespace Ravik2
