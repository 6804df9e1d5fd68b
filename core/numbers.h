#pragma once
// Number reading as the original's C runtime does it, for store values and device texts.
#include <cstdint>

namespace Ravik2 {
// Reads a text as the original 32-bit strtoul with base 0 does (overflow gives 4294967295,
// a leading '-' negates modulo 2^32).
uint32_t StrToUL32(const char* text);
// Reads a text as a 32-bit atoi (saturating at the limits).
int AtoI32(const char* text);
// Reads a text as atof does in the "C" locale (a point before the decimals, whatever the
// process locale).
double CLocaleAtof(const char* text);
}  // namespace Ravik2
