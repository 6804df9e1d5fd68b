#pragma once
// The look the badge dialogs share: the enrolment dialog's blue background (COLORREF 0xCA644F)
// with light label text.
#include <QColor>

class QWidget;

namespace Badges {

inline const QColor kDialogBackground(0x4F, 0x64, 0xCA);
inline const QColor kDialogText(0xFA, 0xD2, 0x75);  // COLORREF 0x75D2FA

void ApplyDialogLook(QWidget& dialog);

}  // namespace Badges
