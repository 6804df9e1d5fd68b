#pragma once
// Number reading as a 32-bit C runtime does it (strtoul with base 0, atoi, atof), for store
// values and device texts; and
// the one strict reading of values a person types that go to a device.
#include <cstdint>
#include <string>
#include <string_view>

namespace Ravik2 {
// Reads a text as a 32-bit strtoul with base 0 does (overflow gives 4294967295,
// a leading '-' negates modulo 2^32).
uint32_t StrToUL32(const char* text);
// Reads a text as a 32-bit atoi (saturating at the limits).
int AtoI32(const char* text);
// Reads a text as atof does in the "C" locale (a point before the decimals, whatever the
// process locale).
double CLocaleAtof(const char* text);

// Why a typed value was not taken.
enum class ParseError {
    None,
    Empty,       // nothing but blanks
    NotNumber,   // a character other than a decimal digit (a sign included)
    OutOfRange,  // digits, but a value outside the range asked for
    Shape,       // an address of other than four dot-separated parts
};

// The blanks a typed number may have around it.
inline constexpr std::string_view kBlanks = " \t";

// The one reading of a decimal number: digits only (no sign), within [min, max], with any of the
// characters of blanks around it (none when blanks is empty: a stored number, or a field that
// never took blanks). value is set only when the result is ParseError::None.
ParseError ParseDecimal(std::string_view text, uint64_t min, uint64_t max, uint64_t& value,
                        std::string_view blanks = kBlanks);
// The one reading of a stored hexadecimal number: 1 to maxDigits hexadecimal digits of either
// case and nothing else (no blanks, sign or "0x"), within [min, max]. value is set only when the
// result is ParseError::None.
ParseError ParseHex(std::string_view text, size_t maxDigits, uint64_t min, uint64_t max, uint64_t& value);
// An unsigned 32-bit value (0 to 4294967295).
ParseError ParseUInt32(std::string_view text, uint32_t& value);
// A UDP port, 1 to 65535.
ParseError ParsePort(std::string_view text, uint16_t& value);

// The limits of the numbers a device takes, kept by what a person types and by what the device
// manager sends from the store alike.
inline constexpr uint64_t kMaxPort = 65535;  // a UDP port: 1 to this (0 in a field: none set)
inline constexpr uint64_t kMaxRssi = 255;    // an RSSI filter: 0 to this
// A dotted IPv4 address of exactly four parts of 0 to 255 (no blanks inside). canonical gets
// the address as four plain decimal numbers ("010.1.0.7" gives "10.1.0.7").
ParseError ParseIPv4(std::string_view text, std::string& canonical);

// The address of a dotted IPv4 text as ParseIPv4 reads it (no blanks), in host order: a.b.c.d
// gives a << 24 | b << 16 | c << 8 | d.
ParseError ParseIPv4Value(std::string_view text, uint32_t& address);

// The dotted text of an address in host order ("10.1.0.7"), as ParseIPv4Value reads it.
std::string FormatIPv4Value(uint32_t address);

// Why a device cannot live at an address (host order) behind a subnet mask (host order).
enum class HostAddressError {
    None,
    NoAddress,  // 0.0.0.0
    Broadcast,  // 255.255.255.255, or the subnet's broadcast address
    Network,    // the subnet's network address (its host part all zeros)
    Mask,       // a mask whose ones are not contiguous from the top
};
// A mask whose ones all come before its zeros (0.0.0.0 and 255.255.255.255 included).
bool IsContiguousMask(uint32_t mask);
// The address checked as a device's own: not 0.0.0.0 or 255.255.255.255 and, behind a mask that
// leaves host bits, neither the subnet's network nor its broadcast address. A mask of 0 stands
// for none known: only the address itself is checked. A mask that is not contiguous gives Mask.
HostAddressError CheckHostAddress(uint32_t address, uint32_t mask);

// The text without its leading '0's ("000120" gives "120"). A text of zeros only, or an empty
// one, gives "", or "0" when zeroIsDigit is set (the digits of a number: "0000" gives "0").
std::string StripLeadingZeros(std::string_view text, bool zeroIsDigit = false);

// The first character a device message cannot carry in a value ('<', '>' or '&': the message
// text form has no escaping), or npos.
size_t FindMessageMarkup(std::string_view text);
}  // namespace Ravik2
