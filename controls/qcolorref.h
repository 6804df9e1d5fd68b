#pragma once
// The one way a COLORREF (0x00BBGGRR) becomes a QColor and back.
#include <QColor>

#include "controls/color.h"

inline QColor ToQColor(COLORREF c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
inline COLORREF ToColorRef(const QColor& c) {
    return MakeColorRef(c.red(), c.green(), c.blue());
}
