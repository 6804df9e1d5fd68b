#include "controls/lsedit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/listctrlex.h"

CLSEdit::CLSEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName("labelEdit");
    hide();
}

void CLSEdit::SetPinnedRect(int x, int y, int width, int height) {
    m_pinned = QRect(x, y, width, height);
    Pin();
}

void CLSEdit::Pin() {
    if (m_pinned.isEmpty() || geometry() == m_pinned || m_pinning) return;
    m_pinning = true;
    setGeometry(m_pinned);
    m_pinning = false;
}

void CLSEdit::Begin() {
    m_editing = true;
    Pin();
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void CLSEdit::End(bool keepText) {
    if (!m_editing) return;
    m_editing = false;
    std::optional<QString> text;
    if (keepText) text = this->text();
    if (hasFocus()) CListCtrlEx::FocusOwnerOf(this);
    hide();
    emit editEnded(text);
}

bool CLSEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            // Whoever moves or sizes the edit, it goes back onto its cell.
            if (!m_pinning && !m_pinned.isEmpty() && geometry() != m_pinned) Pin();
            break;
        case QEvent::ShortcutOverride: {
            // Enter and Escape belong to the edit, not to a dialog's buttons.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_editing && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_editing && key == Qt::Key_Escape) {
                End(false);
                return true;
            }
            if (m_editing && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                End(true);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QLineEdit::event(event);
}

void CLSEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu of the edit is no end of the edit.
    if (event->reason() != Qt::PopupFocusReason) End(true);
}
