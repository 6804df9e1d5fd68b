#pragma once
// Default names of new records: "%s_%d" of a base with the first free number.
#include <cstdint>
#include <string>

namespace Ravik2 {

// The first "%s_%d" of base, n counting from first (0 by default), that no record of the type
// has as its "Name". When used is given it receives the n of the result, so a caller that
// makes many names of one base can go on from there instead of testing every lower n again.
std::string MakeUniqueName(const std::string& base, const std::string& type, uint32_t first = 0,
                           uint32_t* used = nullptr);

// As MakeUniqueName for a master's rules or actions: n counts from the owner's "ObjectCount"
// (0 when absent), the name is free among the owner's records of the type, and "ObjectCount"
// becomes n + 1 afterwards.
std::string NextObjectName(const std::string& type, const std::string& base, uint32_t owner);

}  // namespace Ravik2
