#include "devices/netaddress.h"

#include "core/numbers.h"

namespace Devices {

std::string ShownAddress(const std::string& stored) {
    std::string canonical;
    if (Ravik2::ParseIPv4(stored, canonical) != Ravik2::ParseError::None) return {};
    if (stored == "255.255.255.255") return {};
    return stored;
}

std::string FieldAddress(const std::string& typed) {
    std::string canonical;
    switch (Ravik2::ParseIPv4(typed, canonical)) {
        case Ravik2::ParseError::None:
            return canonical;
        case Ravik2::ParseError::Empty:
            return "0.0.0.0";
        default:
            return {};
    }
}

bool IsFieldAddress(const std::string& typed) {
    std::string canonical;
    const Ravik2::ParseError error = Ravik2::ParseIPv4(typed, canonical);
    return error == Ravik2::ParseError::None || error == Ravik2::ParseError::Empty;
}

}  // namespace Devices
