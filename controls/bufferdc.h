#pragma once
// Painting through a buffer: made at the start of a widget's paintEvent, it hands out a painter
// on a pixmap the size of the widget and copies the pixmap to the widget when it goes out of
// scope, so a widget drawn in several passes never shows half a picture.
#include <QPainter>
#include <QPixmap>
#include <QRect>

class QWidget;

class CBufferDC {
public:
    explicit CBufferDC(QWidget* widget);
    ~CBufferDC();
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    QPainter* operator->() { return &m_painter; }
    // Widens the buffer to hold a larger drawing area; what was drawn stays in place.
    void SetBoundsRect(const QRect& bounds);
    QSize BufferSize() const { return m_buffer.size(); }

private:
    QWidget* m_widget;
    QRect m_area;
    QPixmap m_buffer;
    QPainter m_painter;
};
