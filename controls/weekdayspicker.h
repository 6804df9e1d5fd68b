#pragma once
// Seven toggle cells, one per week day, from the locale's first day of the week onwards,
// labelled with the first two characters of the locale's short day names. Each cell keeps one
// fixed bit of the days mask whatever the locale: bit n is the day that "%w" numbers n, bit 0
// Sunday to bit 6 Saturday, so a stored "Days" value means the same days on every PC.
#include <cstdint>

#include "controls/pickerstrip.h"

class CWeekDaysPicker : public CPickerStrip {
    Q_OBJECT
public:
    explicit CWeekDaysPicker(unsigned notifyId = 0, QWidget* parent = nullptr);

    // Reads the locale's first day of the week and its day names into the cells, all lit.
    void LoadDayNames();
    // The mask of the lit days; bits above bit 6 are never set.
    uint8_t GetDays() const;
    // Lights exactly the days whose bits are set; bit 7 is ignored.
    void SetDays(uint8_t mask);
    // The mask bit of a display slot (0 Sunday ... 6 Saturday).
    int SlotBit(int slot) const;

private:
    int m_firstDay = 1;  // Qt's numbering: 1 Monday ... 7 Sunday
};
