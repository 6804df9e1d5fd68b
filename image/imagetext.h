#pragma once
// UI texts used by the image code: event names and the builders' error texts.
#include <string>

namespace Ravik2 {

// String ids of the builders' error texts.
constexpr int IDS_INPUTS_EXCEEDED = 148;  // "%d" is filled with the usable input slots
constexpr int IDS_INVALID_MASTER = 62771;
constexpr int IDS_BADGES_EXCEEDED = 62772;
constexpr int IDS_EXPIRY_EXCEEDED = 62773;

// The UI text of a string id (the empty text for an unknown id).
std::string ImageText(int id);

}  // namespace Ravik2
