/*
 * Draws a row of cells and turns left clicks and the arrow and space keys into a moving focus cell
 * and the pressed signal; input alone never lights a cell. Painting, hit testing and the space key
 * all take their geometry from CellRect, so the drawn area and the reacting area stay the same.
 * Changes of state end in SetSlotLit or SetSlotLabel, which keep the accessible description in
 * step with the picture.
 */
#include "controls/pickerstrip.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/qcolorref.h"

// Labels and lit flags get the same length here, so a check against CellCount covers both vectors.
CPickerStrip::CPickerStrip(int cells, unsigned notifyId, QWidget* parent)
    : QWidget(parent), m_labels(cells), m_lit(cells, false), m_notifyId(notifyId) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPickerStrip::SetHighlighted(bool on) {
    if (m_highlighted == on) return;
    m_highlighted = on;
    update();
}

void CPickerStrip::SetAlert(bool on) {
    if (m_alert == on) return;
    m_alert = on;
    update();
}

// Worked out afresh from the current font and size. With 7 cells of width 20 in a control 200
// wide, the strip takes 158, left is 21 and slot 2 starts at 21 + 2 * 23 = 67. A slot out of range
// gives an empty rectangle, which contains no point.
QRect CPickerStrip::CellRect(int slot) const {
    if (slot < 0 || slot >= CellCount()) return {};
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(QStringLiteral("WW"));
    const int h = metrics.height();
    const int strip = CellCount() * w + kCellGap * (CellCount() - 1);
    const int left = (width() - strip) / 2;
    const int top = (height() - h) / 2;
    return QRect(left + slot * (w + kCellGap), top, w, h);
}

bool CPickerStrip::IsSlotLit(int slot) const {
    return slot >= 0 && slot < CellCount() && m_lit[slot];
}

QString CPickerStrip::SlotLabel(int slot) const {
    return slot >= 0 && slot < CellCount() ? m_labels[slot] : QString();
}

void CPickerStrip::SetSlotLit(int slot, bool lit) {
    if (slot < 0 || slot >= CellCount() || m_lit[slot] == lit) return;
    m_lit[slot] = lit;
    UpdateDescription();
    update();
}

void CPickerStrip::SetSlotLabel(int slot, const QString& label) {
    if (slot < 0 || slot >= CellCount()) return;
    m_labels[slot] = label;
    UpdateDescription();
    update();
}

bool CPickerStrip::ToggleAt(const QPoint& point) {
    for (int slot = 0; slot < CellCount(); ++slot) {
        if (!CellRect(slot).contains(point)) continue;
        SetSlotLit(slot, !m_lit[slot]);
        // SetSlotLit has only scheduled a paint; this one happens before the caller gets its
        // answer.
        repaint();
        return true;
    }
    return false;
}

void CPickerStrip::UpdateDescription() {
    QStringList lit;
    for (int slot = 0; slot < CellCount(); ++slot) {
        if (m_lit[slot]) lit << m_labels[slot];
    }
    setAccessibleDescription(lit.join(QStringLiteral(", ")));
}

QSize CPickerStrip::sizeHint() const {
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(QStringLiteral("WW"));
    // The spare 8 and 6 pixels leave room around the cells for the border: 7 cells of width 20 ask
    // for 158 + 8 = 166.
    return {CellCount() * w + kCellGap * (CellCount() - 1) + 8, metrics.height() + 6};
}

void CPickerStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const COLORREF back = m_alert ? kAlertBack : (m_highlighted ? kHighlightBack : kNormalBack);
    painter.fillRect(rect(), ToQColor(back));
    // The thin border of a bordered child window.
    painter.setPen(QColor(0, 0, 0));
    // A one-pixel outline reaches one pixel past its rectangle at the right and bottom, hence the
    // shrinking by one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(font());
    for (int slot = 0; slot < CellCount(); ++slot) {
        const QRect cell = CellRect(slot);
        painter.fillRect(cell, ToQColor(m_lit[slot] ? kLitCell : kDarkCell));
        painter.setPen(ToQColor(kLabelText));
        // A label wider than its cell is drawn past the edges instead of being cut.
        painter.drawText(cell, Qt::AlignCenter | Qt::TextDontClip, m_labels[slot]);
        if (hasFocus() && slot == m_focusSlot) {
            QPen dotted(QColor(255, 255, 255));
            dotted.setStyle(Qt::DotLine);
            painter.setPen(dotted);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
}

void CPickerStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        // The keyboard focus cell follows the click before the signal goes out. A press in a gap
        // leaves it where it was and still emits; ToggleAt then answers false for that point.
        for (int slot = 0; slot < CellCount(); ++slot) {
            if (CellRect(slot).contains(point)) m_focusSlot = slot;
        }
        emit pressed(m_notifyId, point);
    }
    QWidget::mousePressEvent(event);
}

void CPickerStrip::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            // Adding CellCount() - 1 steps left without going negative: from slot 0 of 7, (0 + 6)
            // % 7 wraps to 6.
            m_focusSlot = (m_focusSlot + CellCount() - 1) % CellCount();
            update();
            return;
        case Qt::Key_Right:
            m_focusSlot = (m_focusSlot + 1) % CellCount();
            update();
            return;
        case Qt::Key_Space:
            // The centre lies inside the cell, so a key press takes the same path through ToggleAt
            // as a click.
            emit pressed(m_notifyId, CellRect(m_focusSlot).center());
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CPickerStrip::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CPickerStrip::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}
