#include "controls/lsdatetimectrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

#include "controls/listctrlex.h"

namespace {
bool EndsOnPress(int key) {
    switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            return false;
    }
}

bool EndsOnRelease(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}
}  // namespace

CLSDateTimeCtrl::CLSDateTimeCtrl(int row, int column, Kind kind, QWidget* parent)
    : QDateTimeEdit(parent), m_row(row), m_column(column) {
    setObjectName(kind == Kind::Time ? "timePicker" : "datePicker");
    if (kind == Kind::Time) {
        setDisplayFormat("HH:mm:ss");
        SetTime(QTime(0, 0, 0));
    } else {
        // The locale's short date with the whole year: a two-digit year typed in would be read
        // as one of the 1900s.
        QString format = QLocale().dateFormat(QLocale::ShortFormat);
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        setDisplayFormat(format);
        setCalendarPopup(true);
        SetDate(QDate::currentDate());
    }
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_settingValue) emit valueChangedByUser();
    });
}

void CLSDateTimeCtrl::SetTime(const QTime& time) {
    m_settingValue = true;
    setTime(time);
    m_settingValue = false;
}

void CLSDateTimeCtrl::SetDate(const QDate& date) {
    m_settingValue = true;
    setDate(date);
    m_settingValue = false;
}

void CLSDateTimeCtrl::EndByKey(int key) {
    m_lastKey = key;
    CListCtrlEx::FocusOwnerOf(this);
}

bool CLSDateTimeCtrl::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        if (EndsOnRelease(key)) {
            // The press is taken here, before the focus chain takes Tab and before a dialog
            // takes Enter or Escape; the release ends the edit.
            event->accept();
            if (type == QEvent::KeyRelease && !keyEvent->isAutoRepeat()) EndByKey(key);
            return true;
        }
        if (EndsOnPress(key) && type != QEvent::KeyRelease) {
            // The picker does not step between its fields or values with these keys.
            event->accept();
            if (type == QEvent::KeyPress) EndByKey(key);
            return true;
        }
    }
    return QDateTimeEdit::event(event);
}

void CLSDateTimeCtrl::mousePressEvent(QMouseEvent* event) {
    emit pressed();
    QDateTimeEdit::mousePressEvent(event);
}

void CLSDateTimeCtrl::focusOutEvent(QFocusEvent* event) {
    QDateTimeEdit::focusOutEvent(event);
    // The calendar taking the focus is no end of the edit.
    if (event->reason() == Qt::PopupFocusReason) return;
    const int key = m_lastKey;
    m_lastKey = 0;
    emit editEnded(key, text());
}
