#pragma once
// Icon buttons take no keys of their own. ClickOnKeys lets Enter and Space click one while it
// has the focus, so every command of the shell can be reached from the keyboard.
#include <QAbstractButton>
#include <QKeyEvent>
#include <QObject>

class CKeyClickFilter : public QObject {
public:
    explicit CKeyClickFilter(QAbstractButton* button) : QObject(button), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_button->click();
                return true;
            }
        }
        return false;
    }

private:
    QAbstractButton* m_button;
};

inline void ClickOnKeys(QAbstractButton* button) {
    button->setFocusPolicy(Qt::StrongFocus);
    button->installEventFilter(new CKeyClickFilter(button));
}
