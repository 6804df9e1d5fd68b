#pragma once
// Store reads under the store's lock for names: unique record names, object counts, orphan
// slaves; and the display texts of device type names.
#include <cstdint>
#include <string>
#include <vector>

class CCache;
class CLPSingleLock;

namespace Ravik2 {

// Takes the lock object (the process lock that guards the store) for a caller that reads or
// writes several store values as one; false, with a trace line naming the caller, when the
// lock is not had within the store's time-out. The caller must then not use the store.
bool LockStore(CLPSingleLock& lock, const char* caller);

// The functions below read the store under its lock. When the lock is not had they use
// nothing of the store: a name is empty, nothing is written and the result says so.

// The first "<base>_<n>" for n = 0, 1, 2 ... that no record of the type has as its "Name".
void MakeUniqueName(CCache& cache, const std::string& type, const std::string& base, std::string& name);
// As MakeUniqueName, with n counting from the given n, which is left at the number used: a
// caller naming many records of one base goes on from there instead of testing every lower n.
std::string MakeUniqueNameFrom(CCache& cache, const std::string& base, const std::string& type, int& n);
// As MakeUniqueName, with n counting from the owner's "ObjectCount" (0 when absent); the
// owner's "ObjectCount" becomes the number used plus 1. The name is the result.
std::string NextObjectName(CCache& cache, const std::string& type, const std::string& base, uint32_t owner);
// Appends the ids of the slave device records whose "MasterId" names no existing record;
// false, with the list unchanged, when the store could not be read.
bool GetOrphanSlaves(CCache& cache, std::vector<uint32_t>& ids);

// The text id of a device type name's display text (case does not matter); 0 for other names.
int DeviceTypeTextId(const std::string& typeName);
// The display text of a device type name; other names are returned unchanged.
std::string GetDeviceTypeText(const std::string& typeName);

}  // namespace Ravik2
