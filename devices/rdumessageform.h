#pragma once
// The RDU default message without Qt: a display's "StartupText" split into its four lines and
// joined again, and the lines checked on OK: 20 characters, none the device message cannot carry.
#include <array>
#include <cstdint>
#include <string>

#include "core/form.h"

class CCache;

namespace Devices {

// Four Windows-1252 lines.
using RduLines = std::array<std::string, 4>;

// Line 1 to 3 end at the first three line feeds; line 4 keeps the rest, further line feeds
// included. Lines the text does not reach are empty.
RduLines SplitStartupText(const std::string& text);
// The four lines joined by three line feeds.
std::string JoinStartupText(const RduLines& lines);

inline constexpr size_t kMaxRduLine = 20;

class CExtRDUPropForm {
public:
    explicit CExtRDUPropForm(CCache& store) : m_store(store) {}

    RduLines Load(uint32_t id) const;
    // The first line longer than 20 characters refuses OK, then the first line holding '<',
    // '>' or '&' (column: its index 0 to 3).
    Forms::Refusal Check(const RduLines& lines) const;
    // Stores "StartupText" when the lines pass the check.
    bool Save(uint32_t id, const RduLines& lines, const Forms::Ask& ask, Forms::Refusal& refusal) const;

private:
    CCache& m_store;
};

}  // namespace Devices
