#include "controls/transparentctrls.h"

#include <QPainter>

#include "controls/qcolorref.h"

namespace {

// Amber text on whatever lies below; the widget paints no background.
void MakeTransparent(QWidget* widget, COLORREF text) {
    QPalette p = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Active, role, ToQColor(text)),
            p.setColor(QPalette::Inactive, role, ToQColor(text));
    p.setColor(QPalette::Window, Qt::transparent);
    widget->setPalette(p);
    widget->setAutoFillBackground(false);
}

}  // namespace

CTranparentStatic::CTranparentStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    MakeTransparent(this, m_textColor);
}

void CTranparentStatic::SetTextColor(COLORREF color) {
    m_textColor = color;
    MakeTransparent(this, color);
}

CTransparentCheckbox::CTransparentCheckbox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    MakeTransparent(this, kAmberText);
}

CTransparentRadioButton::CTransparentRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    MakeTransparent(this, kAmberText);
}

CTGroupBox::CTGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    setAutoFillBackground(false);
}

QRect CTGroupBox::CaptionSpan() const {
    const QString caption = QStringLiteral(" %1 ").arg(title());
    const QFontMetrics metrics(font());
    const int cx = metrics.horizontalAdvance(caption);
    const int cy = metrics.height();
    const QRect frame = rect();
    if (title().isEmpty()) return QRect(frame.left(), frame.top() + cy / 2, 0, cy);
    int left = frame.left() + 10;
    if (alignment() & Qt::AlignRight)
        left = frame.right() + 1 - 10 - cx;
    else if (alignment() & Qt::AlignHCenter)
        left = frame.left() + (frame.width() - cx) / 2;
    return QRect(left, frame.top(), cx, cy);
}

void CTGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    const QRect span = CaptionSpan();
    const int top = frame.top() + span.height() / 2;
    const int right = frame.right(), bottom = frame.bottom(), left = frame.left();
    const int gapStart = span.left(), gapEnd = span.left() + span.width();
    const bool hasGap = span.width() > 0;
    // One rectangle whose top line leaves the caption span open.
    auto drawFrame = [&](int x0, int y0, int x1, int y1, const QColor& color) {
        painter.setPen(color);
        if (hasGap) {
            if (gapStart > x0) painter.drawLine(x0, y0, gapStart - 1, y0);
            if (gapEnd <= x1) painter.drawLine(gapEnd, y0, x1, y0);
        } else {
            painter.drawLine(x0, y0, x1, y0);
        }
        painter.drawLine(x0, y0, x0, y1);
        painter.drawLine(x0, y1, x1, y1);
        painter.drawLine(x1, y0, x1, y1);
    };
    const QPalette& p = palette();
    if (isFlat()) {
        drawFrame(left, top, right, bottom, Qt::black);
        drawFrame(left + 1, top + 1, right - 1, bottom - 1, p.color(QPalette::Light));
    } else {
        // Etched: a light line one pixel below and right of the shadow line.
        drawFrame(left + 1, top + 1, right, bottom, p.color(QPalette::Light));
        drawFrame(left, top, right - 1, bottom - 1, p.color(QPalette::Dark));
    }
    if (!hasGap || layoutDirection() == Qt::RightToLeft) return;
    const QRect textRect(span.left(), top - span.height() / 2, span.width(), span.height());
    const QString caption = QStringLiteral(" %1 ").arg(title());
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(ToQColor(kAmberText));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         caption);
    } else {
        // Embossed: a light copy one pixel down and right under the shadow-coloured text.
        painter.setPen(p.color(QPalette::Light));
        painter.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         caption);
        painter.setPen(p.color(QPalette::Dark));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    }
}
