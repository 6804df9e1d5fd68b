#pragma once
// Four toggle cells labelled "1" to "4", one per holiday calendar; bit i of the mask is the
// cell of calendar i + 1.
#include <cstdint>

#include "controls/pickerstrip.h"

class CCalendarPicker : public CPickerStrip {
    Q_OBJECT
public:
    explicit CCalendarPicker(unsigned notifyId = 0, QWidget* parent = nullptr);

    // Labels the cells "1" to "4", all dark.
    void InitItems();
    uint8_t GetMask() const;
    // Lights exactly the calendars whose bits are set; bits 4 to 7 are ignored.
    void SetMask(uint8_t mask);
};
