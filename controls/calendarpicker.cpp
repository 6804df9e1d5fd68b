/*
 * Keeps no mask of its own: the lit state of the strip's four cells is the value, which GetMask
 * gathers and SetMask spreads.
 */
#include "controls/calendarpicker.h"

CCalendarPicker::CCalendarPicker(unsigned notifyId, QWidget* parent) : CPickerStrip(4, notifyId, parent) {
    setObjectName(QStringLiteral("calendarPicker"));
    InitItems();
}

void CCalendarPicker::InitItems() {
    for (int slot = 0; slot < 4; ++slot) {
        SetSlotLabel(slot, QString::number(slot + 1));
        SetSlotLit(slot, false);
    }
}

uint8_t CCalendarPicker::GetMask() const {
    uint8_t mask = 0;
    for (int slot = 0; slot < 4; ++slot) {
        // Slot 0 is bit 0, so cells "1" and "3" lit give 1 + 4 = 5.
        if (IsSlotLit(slot)) mask |= static_cast<uint8_t>(1u << slot);
    }
    return mask;
}

void CCalendarPicker::SetMask(uint8_t mask) {
    for (int slot = 0; slot < 4; ++slot) SetSlotLit(slot, (mask >> slot) & 1);
}
