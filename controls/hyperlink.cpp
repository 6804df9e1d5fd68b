#include "controls/hyperlink.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

CHyperlink::CHyperlink(QLabel* label) : QObject(label), m_label(label), m_originalFont(label->font()) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 192));
    label->setPalette(p);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(this);
}

void CHyperlink::Underline(bool on) {
    if (on == m_underlined) return;
    m_underlined = on;
    QFont font = m_originalFont;
    font.setUnderline(on);
    m_label->setFont(on ? font : m_originalFont);
}

bool CHyperlink::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_label) return false;
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            Underline(true);
            break;
        case QEvent::Leave:
            Underline(false);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) m_pressed = true;
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && std::exchange(m_pressed, false) &&
                m_label->rect().contains(mouse->position().toPoint()))
                emit Clicked();
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                emit Clicked();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return false;
}

CHyperlink* MakeStaticHyperlink(QLabel* label) {
    if (label == nullptr) return nullptr;
    if (auto* existing = label->findChild<CHyperlink*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new CHyperlink(label);
}

CHyperlink* MakeDlgItemHyperlink(QWidget* dialog, const QString& objectName) {
    return dialog != nullptr ? MakeStaticHyperlink(dialog->findChild<QLabel*>(objectName)) : nullptr;
}
