#pragma once
// The pager dialog's form: the name and the number as typed, what OK refuses, and adding or
// changing a pager in the store. Qt-free; the dialog and the pagers page show the refusals.
#include <cstdint>
#include <string>

#include "core/form.h"

class CCache;

namespace Badges::PagerForm {

enum Column { kName = 0, kNumber = 1 };

// The highest pager number.
inline constexpr uint32_t kMaxNumber = 10000;

struct Row {
    std::string name;
    std::string number;  // the decimal number as typed
};

}  // namespace Badges::PagerForm

namespace Badges {

// The pagers' form; group: the group a new pager joins besides the all-pagers group.
class CPagerForm {
public:
    explicit CPagerForm(CCache& store, uint32_t group = 0) : m_store(store), m_group(group) {}

    // The stored name and "Neuron" read as a decimal number (leading zeros ignored, empty: "0").
    PagerForm::Row Load(uint32_t pager) const;
    // A number that is no unsigned decimal (64041) or above 10000 (64042); the name is free.
    Forms::Refusal Check(const PagerForm::Row& row) const;
    // Adds a pager (pager 0: made here, put into the all-pagers group and into the form's group
    // when that is another group) or changes one: "Name", then "Neuron"; no question is asked.
    // When another record holds the number the store keeps none for a new pager and the old one
    // for a changed pager, and the refusal (64040) names the number and the holder: the pager is
    // saved, false is returned. saved: the pager written (0 when none could be made).
    bool Save(uint32_t pager, const PagerForm::Row& row, const Forms::Ask& ask, Forms::Refusal& refusal,
              uint32_t& saved);

private:
    CCache& m_store;
    uint32_t m_group;
};

}  // namespace Badges
