#pragma once
// Windows-1252 <-> UTF-8 on byte strings. The store, the images and the device messages hold
// 8-bit Windows-1252 text; reports and the user interface use Unicode. The conversion goes
// through a full table of our own. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows maps them, so every
// byte string converts and converts back unchanged.
#include <string>
#include <string_view>

namespace Ravik2 {

// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point; -1 when the code page cannot hold it.
int CodePointToCp1252(char32_t codePoint);

// Converts Windows-1252 text to UTF-8. Never fails: every byte has a code point.
std::string Cp1252ToUtf8(std::string_view text);

// Converts UTF-8 text to Windows-1252. False, with out left unchanged, when the text is not
// well-formed UTF-8 or holds a character that Windows-1252 cannot hold.
bool Utf8ToCp1252(std::string_view text, std::string& out);

}  // namespace Ravik2
