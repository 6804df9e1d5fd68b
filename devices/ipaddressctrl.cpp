#include "devices/ipaddressctrl.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QLineEdit(parent) {
    // Up to four parts of up to three digits; the value of a part is judged when it is read.
    static const QRegularExpression kShape(QStringLiteral("\\d{0,3}(\\.\\d{0,3}){0,3}"));
    setValidator(new QRegularExpressionValidator(kShape, this));
}

void CDigitsEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && event->matches(QKeySequence::Paste) == false) {
        for (const QChar c : typed) {
            if (!c.isDigit() || c.unicode() > '9') {
                event->ignore();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
