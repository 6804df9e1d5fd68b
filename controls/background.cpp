#include "controls/background.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "controls/resources.h"

namespace {

constexpr unsigned kWindowBitmap = 182;  // the window picture
constexpr unsigned kPanelBitmap = 180;   // the panel picture

const QImage& Bitmap(unsigned id) {
    static const QImage window(ResourcePath("bitmap", kWindowBitmap));
    static const QImage panel(ResourcePath("bitmap", kPanelBitmap));
    return id == kWindowBitmap ? window : panel;
}

}  // namespace

QPixmap ComposePageBackground(QSize size, QPoint origin, QRect blendRect) {
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    picture.fill(QColor(79, 100, 202));
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), Bitmap(kWindowBitmap), QRect(origin, size));
    if (!blendRect.isEmpty()) {
        painter.setOpacity(128.0 / 255.0);
        painter.drawImage(blendRect, Bitmap(kPanelBitmap));
    }
    return picture;
}

QPoint BackgroundOrigin(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr) return {};
    // The sheet is the window the control lies in (pages sit in a stack under the navigation
    // panel, so the grandparent is not the sheet).
    return {widget->x(), widget->mapTo(widget->window(), QPoint(0, 0)).y()};
}
