#pragma once
// What the references inside an image must be before it is imported: every rule source,
// action target, action, time frame, rule and LF id that a used rule or action names is in the
// image. The import would otherwise point what it cannot find at the master, at "By Location"
// or at "always", or leave it out.
#include <string>

#include "image/espalayout.h"
#include "image/layout.h"

namespace Ravik2 {

// True for a device entry that an LF rule's LF id may name: an LF master's or a standalone LF
// unit's (an LF slave's LF id is no rule's source).
bool IsLfSourceEntry(const DeviceRecord& entry);

// Why a reference of the image does not resolve within it; empty when all do.
std::string CheckRFReferences(const LPImage& image);
std::string CheckEspaReferences(const EspaLPImage& image);

}  // namespace Ravik2
