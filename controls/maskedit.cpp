#include "controls/maskedit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

namespace {

bool IsHexDigit(QChar c) {
    return QStringLiteral("0123456789ABCDEFabcdef").contains(c);
}
bool IsAsciiLetterOrDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

}  // namespace

CMaskEditCtrl::CMaskEditCtrl(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &CMaskEditCtrl::OnTextChanged);
}

int CMaskEditCtrl::SetMask(const QString& mask, bool showTemplate) {
    m_mask = mask;
    if (showTemplate) {
        QString blank = mask;
        for (QChar& c : blank)
            if (c == QLatin1Char('A') || c == QLatin1Char('H')) c = QLatin1Char('_');
        setText(blank);
    }
    return 1;
}

bool CMaskEditCtrl::SetMaskedText(const QString& text, bool pad, QChar padChar) {
    QString source = text;
    bool fits = source.size() <= m_mask.size();
    if (!fits) source.truncate(m_mask.size());
    if (pad)
        while (source.size() < m_mask.size()) source.prepend(padChar);
    QString result;
    for (int i = 0; fits && i < m_mask.size(); ++i) {
        const QChar m = m_mask[i];
        const bool past = i >= source.size();
        const QChar c = past ? QChar() : source[i];
        if (m == QLatin1Char('H') || m == QLatin1Char('A')) {
            const bool ok = m == QLatin1Char('H') ? IsHexDigit(c) : IsAsciiLetterOrDigit(c);
            if (past)
                result += QLatin1Char('_');
            else if (ok || c == QLatin1Char('_'))
                result += c;
            else
                fits = false;
        } else if (past) {
            result += m;
        } else if (c == m || (m == QLatin1Char('#') && c == QLatin1Char('_'))) {
            // A '#' slot cleared by Delete or Backspace stays cleared.
            result += c;
        } else {
            fits = false;
        }
    }
    if (fits) m_text = result.toUpper();
    Show(m_text, cursorPosition());
    return fits;
}

void CMaskEditCtrl::SetBoldFont(int twips) {
    QFont bold = font();
    bold.setBold(true);
    if (twips > 0) bold.setPointSizeF(twips / 20.0);
    setFont(bold);
    QPalette p = palette();
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void CMaskEditCtrl::SetReadOnly(bool readOnly) {
    QPalette p = palette();
    p.setColor(QPalette::Base, readOnly ? p.color(QPalette::Button) : QColor(Qt::white));
    setPalette(p);
    setReadOnly(readOnly);
}

void CMaskEditCtrl::SetFocusIfEditable() {
    if (!isReadOnly()) setFocus(Qt::OtherFocusReason);
}

bool CMaskEditCtrl::IsSlot(int position) const {
    if (position < 0 || position >= m_mask.size()) return false;
    const QChar m = m_mask[position];
    return m == QLatin1Char('H') || m == QLatin1Char('A') || m == QLatin1Char('#');
}

int CMaskEditCtrl::NextSlotAfter(int position) const {
    for (int i = position + 1; i < m_mask.size(); ++i)
        if (IsSlot(i)) return i;
    return static_cast<int>(m_mask.size());
}

// Clears the slots from first through last.
void CMaskEditCtrl::ClearSlots(QString& text, int first, int last) const {
    last = std::min<int>(last, static_cast<int>(std::min(m_mask.size(), text.size())) - 1);
    for (int i = std::max(first, 0); i <= last; ++i)
        if (IsSlot(i)) text[i] = QLatin1Char('_');
}

void CMaskEditCtrl::Show(const QString& text, int caret) {
    if (this->text() != text) setText(text);
    setCursorPosition(std::min<int>(caret, static_cast<int>(text.size())));
}

void CMaskEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) return event->accept();
    const bool deleteKey = event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier;
    const bool backspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    if (deleteKey || backspace) {
        event->accept();
        if (isReadOnly()) return;
        QString text = this->text();
        if (hasSelectedText()) {
            // The selected characters, and no others, are cleared.
            const int start = selectionStart();
            ClearSlots(text, start, start + selectionLength() - 1);
            Show(text, start);
        } else if (deleteKey) {
            const int caret = cursorPosition();
            ClearSlots(text, caret, caret);
            Show(text, NextSlotAfter(caret));
        } else {
            int slot = cursorPosition() - 1;
            while (slot >= 0 && !IsSlot(slot)) --slot;
            if (slot < 0) return;
            ClearSlots(text, slot, slot);
            Show(text, slot);
        }
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        if (!isReadOnly()) TypeCharacter(typed[0]);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMaskEditCtrl::TypeCharacter(QChar c) {
    QString text = this->text();
    if (hasSelectedText()) {
        const int start = selectionStart();
        ClearSlots(text, start, start + selectionLength() - 1);
    }
    const int position = hasSelectedText() ? selectionStart() : cursorPosition();
    if (position >= m_mask.size() || position >= text.size()) return;
    const QChar m = m_mask[position];
    const bool accepted =
        (m == QLatin1Char('H') && IsHexDigit(c)) || (m == QLatin1Char('A') && IsAsciiLetterOrDigit(c));
    if (!accepted) return;
    text[position] = c;
    m_text = text;
    Show(text, NextSlotAfter(position));
}

void CMaskEditCtrl::inputMethodEvent(QInputMethodEvent* event) {
    // Composed text arrives as if typed, one character at a time.
    if (!isReadOnly())
        for (const QChar c : event->commitString()) TypeCharacter(c);
    event->accept();
}

// A middle-button click would paste the selection: it does nothing here. A click into a field with no slot
// filled puts the caret at the first slot, wherever it hit, so what is typed next lands there.
void CMaskEditCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) return event->accept();
    QLineEdit::mousePressEvent(event);
    const QString shown = text();
    bool empty = event->button() == Qt::LeftButton;
    for (int i = 0; empty && i < shown.size(); ++i) empty = !IsSlot(i) || shown[i] == QLatin1Char('_');
    const auto typeable = std::find_if(
        m_mask.begin(), m_mask.end(), [](QChar m) { return m == QLatin1Char('H') || m == QLatin1Char('A'); });
    if (empty && !shown.isEmpty() && typeable != m_mask.end())
        setCursorPosition(static_cast<int>(typeable - m_mask.begin()));
}

void CMaskEditCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) return event->accept();
    QLineEdit::mouseReleaseEvent(event);
}

void CMaskEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste")) action->setEnabled(false);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Every change, typed or set, is normalised once and reported once; the text shown by the
// normalisation raises no second pass.
void CMaskEditCtrl::OnTextChanged() {
    if (m_normalising) return;
    m_normalising = true;
    SetMaskedText(text(), false, QLatin1Char(' '));
    m_normalising = false;
    emit ListItemChanged();
}
