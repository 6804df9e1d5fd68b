#include "controls/weekdayspicker.h"

#include <QLocale>

CWeekDaysPicker::CWeekDaysPicker(unsigned notifyId, QWidget* parent) : CPickerStrip(7, notifyId, parent) {
    setObjectName(QStringLiteral("weekDaysPicker"));
    LoadDayNames();
}

void CWeekDaysPicker::LoadDayNames() {
    const QLocale locale;
    m_firstDay = static_cast<int>(locale.firstDayOfWeek());
    for (int slot = 0; slot < 7; ++slot) {
        const int day = (m_firstDay - 1 + slot) % 7 + 1;
        SetSlotLabel(slot, locale.dayName(day, QLocale::ShortFormat).left(2));
        SetSlotLit(slot, true);
    }
}

int CWeekDaysPicker::SlotBit(int slot) const {
    const int day = (m_firstDay - 1 + slot) % 7 + 1;
    return day % 7;  // Sunday (7) is bit 0, Monday (1) bit 1 ... Saturday (6) bit 6
}

uint8_t CWeekDaysPicker::GetDays() const {
    uint8_t mask = 0;
    for (int slot = 0; slot < 7; ++slot) {
        if (IsSlotLit(slot)) mask |= static_cast<uint8_t>(1u << SlotBit(slot));
    }
    return mask;
}

void CWeekDaysPicker::SetDays(uint8_t mask) {
    for (int slot = 0; slot < 7; ++slot) SetSlotLit(slot, (mask >> SlotBit(slot)) & 1);
}
