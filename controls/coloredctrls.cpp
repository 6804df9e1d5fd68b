#include "controls/coloredctrls.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "controls/qcolorref.h"
#include "controls/qtext.h"

CColoredEdit::CColoredEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new CCp1252Validator(this));
    ApplyColors();
}

void CColoredEdit::SetBkColor(COLORREF color) {
    m_background = color;
    ApplyColors();
}

void CColoredEdit::SetTextColor(COLORREF color) {
    m_text = color;
    ApplyColors();
}

void CColoredEdit::ApplyColors() {
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(m_background));
    p.setColor(QPalette::Text, ToQColor(m_text));
    setPalette(p);
}

CColoredCombo::CColoredCombo(QWidget* parent, bool editReadOnly) : QComboBox(parent) {
    setEditable(true);
    m_edit = new CColoredEdit(this);
    m_edit->setFrame(false);
    setLineEdit(m_edit);
    m_edit->setReadOnly(editReadOnly);
    ApplyColors();
}

void CColoredCombo::SetBkColor(COLORREF color) {
    m_background = color;
    ApplyColors();
}

void CColoredCombo::SetTextColor(COLORREF color) {
    m_text = color;
    ApplyColors();
}

void CColoredCombo::ApplyColors() {
    m_edit->SetBkColor(m_background);
    m_edit->SetTextColor(m_text);
    QPalette p = view()->palette();
    p.setColor(QPalette::Base, ToQColor(m_background));
    p.setColor(QPalette::Text, ToQColor(m_text));
    view()->setPalette(p);
    update();
}

QRect CColoredCombo::ButtonRect() const {
    const int width = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(inside.left(), inside.top(), width, inside.height());
    return QRect(inside.right() + 1 - width, inside.top(), width, inside.height());
}

void CColoredCombo::PlaceEdit() {
    QRect field = rect().adjusted(2, 2, -2, -2);
    const QRect button = ButtonRect();
    if (layoutDirection() == Qt::RightToLeft)
        field.setLeft(button.right() + 1);
    else
        field.setRight(button.left() - 1);
    m_edit->setGeometry(field);
}

void CColoredCombo::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    PlaceEdit();
}

void CColoredCombo::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    PlaceEdit();
}

void CColoredCombo::mousePressEvent(QMouseEvent* event) {
    m_arrowPressed = true;
    update();
    QComboBox::mousePressEvent(event);
}

void CColoredCombo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    const QRect outer = rect();
    // A sunken double frame: button shadow and white outside, dark shadow and 3-D light inside.
    auto frame = [&](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    frame(outer, p.color(QPalette::Dark), Qt::white);
    frame(outer.adjusted(1, 1, -1, -1), p.color(QPalette::Shadow), p.color(QPalette::Midlight));
    painter.fillRect(outer.adjusted(2, 2, -2, -2), ToQColor(m_background));

    const QRect button = ButtonRect();
    painter.setPen(ToQColor(m_text));
    // Four shrinking lines, centred in the button.
    const int centreX = button.left() + button.width() / 2;
    const int top = button.top() + (button.height() - 4) / 2;
    for (int i = 0; i < 4; ++i) painter.drawLine(centreX - 3 + i, top + i, centreX + 3 - i, top + i);
    if (std::exchange(m_arrowPressed, false)) {
        painter.setPen(p.color(QPalette::Dark));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
    } else {
        frame(button, p.color(QPalette::Midlight), p.color(QPalette::Shadow));
        frame(button.adjusted(1, 1, -1, -1), Qt::white, p.color(QPalette::Dark));
    }
}
