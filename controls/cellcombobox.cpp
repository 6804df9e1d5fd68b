#include "controls/cellcombobox.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

CCellComboBox::CCellComboBox(int row, int column, QWidget* parent)
    : QComboBox(parent), m_row(row), m_column(column) {
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
}

void CCellComboBox::showPopup() {
    WidenList();
    QComboBox::showPopup();
    // However the list closes (a pick, Escape, a click outside), the edit ends.
    QWidget* popup = view()->window();
    if (popup != window() && popup != m_watchedPopup) {
        popup->installEventFilter(this);
        view()->viewport()->installEventFilter(this);
        m_watchedPopup = popup;
    }
}

void CCellComboBox::WidenList() {
    int widest = 0;
    const QFontMetrics metrics(view()->font());
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int wanted = widest + metrics.averageCharWidth() + ExtraListWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (wanted > view()->minimumWidth()) view()->setMinimumWidth(wanted);
}

bool CCellComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (m_watchedPopup && (watched == m_watchedPopup || watched == view()->viewport())) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_ignoreRelease = false;
        } else if (event->type() == QEvent::MouseButtonRelease && m_ignoreRelease) {
            m_ignoreRelease = false;
            return true;
        }
    }
    if (watched == m_watchedPopup && event->type() == QEvent::Hide && !m_ended) {
        // The combo box takes a picked entry only after its list has gone; the focus goes back
        // to the grid once that is done, and that loss of focus ends the edit.
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                CListCtrlEx::FocusOwnerOf(this);
            else
                EndEdit();
        });
    }
    return QComboBox::eventFilter(watched, event);
}

bool CCellComboBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QComboBox::event(event);
}

void CCellComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Its own list taking the focus is no loss of focus.
    if (event->reason() == Qt::PopupFocusReason || view()->isVisible()) return;
    EndEdit();
}

void CCellComboBox::EndEdit() {
    if (m_ended) return;
    m_ended = true;
    CCellEditEnd edit;
    edit.row = m_row;
    edit.column = m_column;
    edit.editor = this;
    FillEditEnd(edit);
    hide();
    emit editEnded(edit);
    deleteLater();
}
