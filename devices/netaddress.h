#pragma once
// The texts of an IPv4 address field: what a stored address shows, and what OK stores from a
// field. Qt-free.
#include <string>

namespace Devices {

// The stored text when it is four dotted decimal numbers of 0 to 255 other than
// 255.255.255.255; the empty text (a blank field) otherwise.
std::string ShownAddress(const std::string& stored);

// What OK stores from a field: a blank field gives "0.0.0.0", four parts of 0 to 255 give the
// address in plain decimal parts; anything else gives the empty text (the OK check refuses it
// before this is asked).
std::string FieldAddress(const std::string& typed);
// True when the field is blank or holds four parts of 0 to 255.
bool IsFieldAddress(const std::string& typed);

}  // namespace Devices
