#include "controls/bufferdc.h"

#include <QWidget>

CBufferDC::CBufferDC(QWidget* widget)
    : m_widget(widget), m_area(widget != nullptr ? widget->rect() : QRect()) {
    // An empty widget still gets a buffer to draw into; nothing of it reaches the screen.
    m_buffer = QPixmap(m_area.size().expandedTo(QSize(1, 1)));
    m_buffer.fill(Qt::transparent);
    m_painter.begin(&m_buffer);
}

CBufferDC::~CBufferDC() {
    m_painter.end();
    if (m_widget == nullptr || m_area.isEmpty()) return;
    QPainter screen(m_widget);
    screen.drawPixmap(m_area.topLeft(), m_buffer, QRect(QPoint(0, 0), m_area.size()));
}

void CBufferDC::SetBoundsRect(const QRect& bounds) {
    if (bounds.width() <= m_buffer.width() && bounds.height() <= m_buffer.height()) return;
    // The painter's settings go over to the larger buffer with the picture.
    const QPen pen = m_painter.pen();
    const QBrush brush = m_painter.brush();
    const QFont font = m_painter.font();
    const QTransform transform = m_painter.transform();
    const QPainter::RenderHints hints = m_painter.renderHints();
    m_painter.end();
    QPixmap larger(m_buffer.size().expandedTo(bounds.size()));
    larger.fill(Qt::transparent);
    QPainter copy(&larger);
    copy.drawPixmap(0, 0, m_buffer);
    copy.end();
    m_buffer = larger;
    m_painter.begin(&m_buffer);
    m_painter.setPen(pen);
    m_painter.setBrush(brush);
    m_painter.setFont(font);
    m_painter.setTransform(transform);
    m_painter.setRenderHints(hints);
}
