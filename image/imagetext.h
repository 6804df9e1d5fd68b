#pragma once
// String ids of the UI texts the image builders use.

namespace Ravik2 {

// String ids of the builders' error texts.
constexpr int IDS_INPUTS_EXCEEDED = 148;  // "%d" is filled with the usable input slots
constexpr int IDS_INVALID_MASTER = 62771;
constexpr int IDS_BADGES_EXCEEDED = 62772;
constexpr int IDS_EXPIRY_EXCEEDED = 62773;

}  // namespace Ravik2
