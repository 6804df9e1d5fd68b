// Number reading as a 32-bit C runtime does it: strtoul with base 0 and atoi, both of 32 bits,
// and atof in the "C" locale; stored files and devices hold numbers written that way.
#include "core/numbers.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale>

namespace {

// Turns text into numbers in two manners. The C-style readers skip leading blanks, take a sign and
// stop at the first character that does not fit, so bad input still yields a number. The Parse
// functions instead refuse the whole text with a ParseError and set their output only on success;
// ParseDecimal does the range work for the port, 32-bit and IPv4 readers. The address helpers then
// work on the host-order value that ParseIPv4Value builds.
bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// 99 lies above every base used here, so a single "digit < base" test also ends a number at a
// non-digit, including the terminating zero.
int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

namespace Ravik2 {

// The locale object is created on the first call and kept for the life of the process. If it
// cannot be created, strtod reads by the process locale instead.
double CLocaleAtof(const char* text) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale ? ::strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

uint32_t StrToUL32(const char* text) {
    if (!text) return 0;
    auto p = reinterpret_cast<const unsigned char*>(text);
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    // The prefix counts only when a hexadecimal digit follows: "0x1F" gives 31, while "0xg" falls
    // to base 8 and reads just its "0".
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Pinning the value keeps the next multiplication within 64 bits however long the text is;
        // the flag remembers the overflow.
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    // Tested before the sign, so an overflowing negative text gives 4294967295 too, the same
    // result as "-1".
    if (overflow) return UINT32_MAX;
    const auto result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

int AtoI32(const char* text) {
    if (!text) return 0;
    auto p = reinterpret_cast<const unsigned char*>(text);
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The cap is one above INT_MAX so that "-2147483648" keeps its exact value; without the
        // minus sign the final clamp brings it down to 2147483647.
        if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace Ravik2

namespace Ravik2 {

ParseError ParseDecimal(std::string_view text, uint64_t min, uint64_t max, uint64_t& value,
                        std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return ParseError::Empty;
    const size_t last = text.find_last_not_of(blanks);
    const std::string_view digits = text.substr(first, last - first + 1);
    uint64_t number = 0;
    bool tooLarge = false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return ParseError::NotNumber;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. The loop goes on afterwards, so a stray character
        // later in an overlong number still gives NotNumber rather than OutOfRange.
        if (number > (UINT64_MAX - digit) / 10)
            tooLarge = true;
        else
            number = number * 10 + digit;
    }
    if (tooLarge || number < min || number > max) return ParseError::OutOfRange;
    value = number;
    return ParseError::None;
}

ParseError ParseHex(std::string_view text, size_t maxDigits, uint64_t min, uint64_t max, uint64_t& value) {
    if (text.empty()) return ParseError::Empty;
    uint64_t number = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return ParseError::NotNumber;
        // Digits beyond sixteen push the top ones out of the number; the length test after the
        // loop refuses such a text.
        number = (number << 4) | static_cast<uint64_t>(digit);
    }
    // Leading zeros count as digits: a stored id keeps its width.
    if (text.size() > maxDigits || maxDigits > 16 || number < min || number > max)
        return ParseError::OutOfRange;
    value = number;
    return ParseError::None;
}

ParseError ParseUInt32(std::string_view text, uint32_t& value) {
    uint64_t number = 0;
    // The range limit makes the narrowing below lossless.
    const ParseError error = ParseDecimal(text, 0, UINT32_MAX, number);
    if (error == ParseError::None) value = static_cast<uint32_t>(number);
    return error;
}

ParseError ParsePort(std::string_view text, uint16_t& value) {
    uint64_t number = 0;
    const ParseError error = ParseDecimal(text, 1, 65535, number);
    if (error == ParseError::None) value = static_cast<uint16_t>(number);
    return error;
}

ParseError ParseIPv4(std::string_view text, std::string& canonical) {
    if (text.find_first_not_of(" \t") == std::string_view::npos) return ParseError::Empty;
    std::string result;
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.', start);
        // The first three parts must end at a dot and the fourth must not: "1.2.3" fails at the
        // third part, "1.2.3.4.5" at the fourth.
        if ((part < 3) != (dot != std::string_view::npos)) return ParseError::Shape;
        const std::string_view digits = text.substr(start, part < 3 ? dot - start : std::string_view::npos);
        if (digits.empty()) return ParseError::Shape;
        // Checked ahead of ParseDecimal, which would accept blanks around a part.
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) return ParseError::NotNumber;
        uint64_t number = 0;
        if (digits.size() > 3 || ParseDecimal(digits, 0, 255, number) != ParseError::None)
            return ParseError::OutOfRange;
        if (part) result += '.';
        result += std::to_string(number);
        start = dot + 1;
    }
    canonical = std::move(result);
    return ParseError::None;
}

ParseError ParseIPv4Value(std::string_view text, uint32_t& address) {
    std::string canonical;
    const ParseError error = ParseIPv4(text, canonical);
    if (error != ParseError::None) return error;
    uint32_t value = 0;
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = canonical.find('.', start);
        value = value << 8 | static_cast<uint32_t>(std::stoul(canonical.substr(start, dot - start)));
        start = dot + 1;
    }
    address = value;
    return ParseError::None;
}

bool IsContiguousMask(uint32_t mask) {
    // The ones from the top: the inverted mask plus one is a power of two (or wraps to 0).
    const uint32_t hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;
}

std::string FormatIPv4Value(uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

HostAddressError CheckHostAddress(uint32_t address, uint32_t mask) {
    if (!IsContiguousMask(mask)) return HostAddressError::Mask;
    if (address == 0) return HostAddressError::NoAddress;
    if (address == UINT32_MAX) return HostAddressError::Broadcast;
    if (mask == 0) return HostAddressError::None;
    const uint32_t hosts = ~mask;
    if ((address & hosts) == hosts) return HostAddressError::Broadcast;
    if ((address & hosts) == 0) return HostAddressError::Network;
    return HostAddressError::None;
}

// Works on characters without converting to a number, so length is no limit and anything after the
// zeros is kept unchecked.
std::string StripLeadingZeros(std::string_view text, bool zeroIsDigit) {
    const size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) return zeroIsDigit ? "0" : "";
    return std::string(text.substr(first));
}

size_t FindMessageMarkup(std::string_view text) {
    return text.find_first_of("<>&");
}

}  // namespace Ravik2
