#pragma once

// The group a rule or an action names when it names several devices.

#include <cstdint>
#include <string>

#include "core/lpstring.h"

class CCache;

namespace Rules {

// The first group of the master's type, in the store's order, whose members are exactly ids;
// 0 when there is none.
uint32_t FindDeviceGroup(CCache& store, uint32_t master, const CDWordArray& ids);

// An existing group of the master's type with exactly these members (taken off unusedGroups, the
// groups the save may delete afterwards), or a new group of membersType holding them. Returns 0
// when the new group could not be written, so the caller reports the failed save.
uint32_t FindOrMakeDeviceGroup(CCache& store, uint32_t master, const std::string& membersType,
                               const CDWordArray& ids, CDWordArray& unusedGroups);

}  // namespace Rules
