#include "image/layout.h"

#include <strings.h>

namespace Ravik2 {

namespace {

struct TypeCode {
    const char* name;
    uint16_t code;
};

// "Ravik LF Master" is handled apart: its code depends on the device's Wiegand setting.
constexpr TypeCode kTypeCodes[] = {
    {"Ravik RF RDR", 0}, {"Ravik IR RDR", 1},   {"Ravik RF Slave", 2},  {"Ravik I/O Unit", 3},
    {"Ravik RDU", 4},    {"Ravik LF Slave", 5}, {"Ravik Proximity", 6}, {"Ravik Proximity Wiegand", 8},
    {"Ravik LF", 11},    {"Ravik ESPA", 13},
};

bool SameName(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

}  // namespace

uint16_t DeviceTypeCode(std::string_view typeName, bool wiegand) {
    if (typeName.empty()) return kTypeCodeNone;
    if (SameName(typeName, "Ravik LF Master")) return wiegand ? 9 : 10;
    for (const TypeCode& t : kTypeCodes)
        if (SameName(typeName, t.name)) return t.code;
    return 0;
}

}  // namespace Ravik2
