#include "controls/gridsupport.h"

#include <QApplication>
#include <QWidget>

#include "controls/resources.h"
#include "controls/vbfont.h"

QPixmap LoadGridArt(int id, int size) {
    const QPixmap art(ResourcePath("icon", static_cast<unsigned>(id)));
    if (art.isNull() || art.width() == size) return art;
    return art.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QFont GridFont(const QWidget* widget) {
    // The desktop's font with the grid's face and size; weight and italics stay the desktop's.
    CVBFont font;
    font.FromFont(QApplication::font());
    font.SetFaceName(QStringLiteral("VivOrav1"));
    font.SetSize(9.0);
    if (!font.Create(widget)) return widget->font();
    return *font.GetHandle();
}
