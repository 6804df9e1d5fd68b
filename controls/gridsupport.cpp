#include "controls/gridsupport.h"

#include <string>

#include "core/cp1252.h"
#include "core/texts.h"

QPixmap LoadGridArt(int id, int size) {
    const QPixmap art(QStringLiteral(":/controls/art/%1.png").arg(id));
    if (art.isNull() || art.width() == size) return art;
    return art.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QFont GridFont(const QFont& base) {
    QFont font = base;
    font.setFamilies({QStringLiteral("VivOrav1")});
    font.setPointSizeF(9.0);
    return font;
}

QColor ColourFromRef(uint32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void PaintPageBackground(QWidget*, QPainter&, const QRect&) {}

QString GridText(int id) { return QString::fromStdString(Ravik2::Cp1252ToUtf8(GetResourceString(id))); }
