#pragma once
// The texts of an IPv4 address field: what a stored address shows, and what a field hands
// back. Qt-free.
#include <string>

namespace Devices {

// The stored text when it is four dotted decimal numbers of 0 to 255 other than
// 255.255.255.255; the empty text (a blank field) otherwise.
std::string ShownAddress(const std::string& stored);

// What a field holding the typed text hands back: four dotted numbers, a part left empty
// counting 0, so a blank field gives "0.0.0.0". Parts above 255 count 255.
std::string FieldAddress(const std::string& typed);

}  // namespace Devices
