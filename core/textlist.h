#pragma once
// Text tests and lists of texts: numeric texts, splitting, look-up without case, NUL-separated
// lists, number texts.
#include <memory>
#include <string>
#include <vector>

namespace Ravik2 {

// Not empty; an optional leading "-", then only digits and ".".
bool IsNumeric(const std::string& text);
// Appends the pieces between the delimiters, the last one even when empty.
void Split(const std::string& text, char delimiter, std::vector<std::string>& pieces);
// The first index whose element equals the text without regard to case; -1 when none or
// when the start index is not below the element count.
int FindInArray(const std::vector<std::string>& array, const std::string& text, int start);
// Each element followed by a NUL, then one more NUL; size = the bytes of the buffer.
std::unique_ptr<char[]> ToMultiString(const std::vector<std::string>& array, size_t& size);
std::string ToString(unsigned long value);

}  // namespace Ravik2
