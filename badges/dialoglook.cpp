#include "badges/dialoglook.h"

#include <QPalette>
#include <QWidget>

namespace Badges {

void ApplyDialogLook(QWidget& dialog) {
    QPalette look = dialog.palette();
    look.setColor(QPalette::Window, kDialogBackground);
    look.setColor(QPalette::WindowText, kDialogText);
    dialog.setPalette(look);
    dialog.setAutoFillBackground(true);
}

}  // namespace Badges
