#pragma once
// Hexadecimal numbers and MAC address texts, and bytes joined into words.
#include <cstdint>
#include <string>

namespace Ravik2 {

// "%012llX": at least 12 upper-case hexadecimal digits.
std::string UInt64ToHex12(uint64_t value);
// Reads hexadecimal digits from the start up to the first other character (length 0: up to
// the terminator); the value wraps at 64 bits; count = digits read. A null text gives 0.
uint64_t ParseHex64(const char* text, size_t length, size_t* count);
uint64_t HexToUInt64(const std::string& text);
// Every ":" removed, then read as hexadecimal.
uint64_t MacToUInt64(const std::string& mac);
// Six pairs joined by ":"; the empty text for a value above 48 bits.
std::string UInt64ToMac(uint64_t value);
// Exactly "hh:hh:hh:hh:hh:hh" with digits of either case.
bool IsValidMac(const std::string& text);
// Hexadecimal digits once every ":" is removed; a text with ":" must be 17 characters long.
bool IsHexAddress(const std::string& text);
// Six groups of one or two hexadecimal digits joined by the separator. False for a malformed
// text; the bytes read before the fault stay stored.
bool ParseMac(const std::string& text, char separator, unsigned char bytes[6]);
// The bytes taken as a big-endian number.
uint16_t MakeWord(uint8_t high, uint8_t low);
uint32_t MakeDWord(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

}  // namespace Ravik2
