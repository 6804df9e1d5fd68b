// The editable grid: mouse and keys, and the editors it opens over a cell.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include "controls/checkcombobox.h"
#include "controls/gridsupport.h"
#include "controls/inplacelist.h"
#include "controls/listctrlex.h"
#include "controls/lsedit.h"
#include "controls/prompter.h"
#include "core/texts.h"

// Turns presses and keys into calls on the table's own overrides and lets the host refuse before
// another row becomes current. A left press goes through mark, check box, host question,
// OnCellClick and last the base class's selection, while F2 reaches the same OnCellClick with a
// made-up point. Tables can answer by opening a list, a check list or the name edit, whose results
// all leave through endLabelEdit. m_inMousePress tells an opening editor that it comes from a
// press, and m_labelEditRow holds the name edit's row from EditLabel until its end report.
void CListCtrlEx::FocusOwnerOf(QWidget* editor) {
    for (QWidget* widget = editor ? editor->parentWidget() : nullptr; widget;
         widget = widget->parentWidget()) {
        if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The window itself has been tested by now; stopping here keeps the focus from passing to
        // a parent window.
        if (widget->isWindow()) return;
    }
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    int column = -1;
    // Other buttons get row -1, so they take the base path like a press outside the cells and
    // never touch marks, checks or OnCellClick.
    const int row = event->button() == Qt::LeftButton ? HitTestCell(point, column) : -1;
    if (row < 0) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const CCellRect cell = GetCellRect(row, column);
    // A press takes the mark from its row (unless the parent refuses), and with it the selected
    // and focused states the mark gave: the press then counts as the row's first.
    const bool wasMarked = TestRowFlags(row, kMarked);
    // wasMarked keeps a press on an unmarked row from dropping that row's selection.
    if (SetRowFlags(row, kMarked, false) && wasMarked) {
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        if (IsRowFocused(row))
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // The box reacts in the cell's first 16 pixels across, less 7 or so at top and bottom: a cell
    // from top 100 to bottom 132 takes y from 108 to 124.
    if (m_checkBoxColumn && column == 0 && point.x() < cell.left + 16 && point.y() > cell.top + 7 &&
        point.y() < cell.bottom - 7) {
        SetRowFlags(row, kChecked, !TestRowFlags(row, kChecked));
        RedrawRow(row);
    }
    // The table sees the row's states as they were before the press, so that the first press
    // on a row selects it and the second opens its editor; the press selects the row after.
    const bool allowed =
        (IsRowSelected(row) && IsRowFocused(row)) || !Host() || !Host()->OnListItemChanging(*this, row);
    {
        // The rollback restores the flag on every way out of the block, so it is set only while
        // the table handles the press.
        const QScopedValueRollback<bool> inPress(m_inMousePress, true);
        OnCellClick(row, column, point.x(), point.y(), cell);
    }
    // OnCellClick may have deleted rows, so the index is checked again before the base class
    // selects.
    if (!allowed || row >= rowCount()) return;
    QTableWidget::mousePressEvent(event);
}

QModelIndex CListCtrlEx::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    // Moves within the current row, such as Left and Right, ask nothing; without a current cell
    // every valid target is asked about.
    if (!next.isValid() || (current.isValid() && next.row() == current.row())) return next;
    IListCtrlExHost* host = Host();
    // Answering with the current index makes the key move nothing.
    if (host && host->OnListItemChanging(*this, next.row())) return current;
    return next;
}

QItemSelectionModel::SelectionFlags CListCtrlEx::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    const auto command = QTableWidget::selectionCommand(index, event);
    // Presses and keys ask before they move; a drag over the rows asks here.
    if (!event || event->type() != QEvent::MouseMove || command == QItemSelectionModel::NoUpdate ||
        !index.isValid())
        return command;
    const int row = index.row();
    // The row that already has both states is not asked about again, so a drag inside it stays
    // quiet.
    if (IsRowSelected(row) && IsRowFocused(row)) return command;
    IListCtrlExHost* host = Host();
    if (host && host->OnListItemChanging(const_cast<CListCtrlEx&>(*this), row))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    int column = -1;
    const int row = HitTestCell(event->position().toPoint(), column);
    if (row < 0) return;
    SelectAndFocusRow(row);
    OnCellDoubleClick(row, column);
}

void CListCtrlEx::contextMenuEvent(QContextMenuEvent* event) {
    QPoint point = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
        point = GetCellRect(currentIndex().row(), currentIndex().column()).ToQRect().center();
    int column = -1;
    // Stored before the menu opens so that its handlers can read the row through GetContextRow; it
    // becomes -1 when no cell is hit.
    m_contextRow = HitTestCell(point, column);
    if (m_contextRow < 0) return;
    const QPoint screen = viewport()->mapToGlobal(point);
    ShowContextMenu(this, screen.x(), screen.y());
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event) {
    emit listKeyDown(event->key(), event->modifiers());
    // Read after the signal, since a listener may have changed the current cell.
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && ActivateCurrentCell()) return;
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_checkBoxColumn &&
        current.isValid() && current.column() == 0) {
        SetRowFlags(current.row(), kChecked, !TestRowFlags(current.row(), kChecked));
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool CListCtrlEx::ActivateCurrentCell() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return false;
    const int row = current.row();
    const int column = current.column();
    if (QWidget* widget = GetCellWidget(row, column)) {
        if (qobject_cast<QAbstractButton*>(widget))
            OnCellButtonPressed(widget);
        else
            widget->setFocus(Qt::TabFocusReason);
        return true;
    }
    // As a press on the cell's editable-cell marker.
    const CCellRect cell = GetCellRect(row, column);
    // The right edge is exclusive, so a cell with right 200 and top 40 gives the point 199, 41,
    // inside the 15-pixel corner that MarkerPressEdits tests.
    OnCellClick(row, column, cell.right - 1, cell.top + 1, cell);
    return true;
}

void CListCtrlEx::ShowRowLimitMessage() {
    Controls::ShowRefusal(m_prompter, Forms::RefusalOf(kRowLimitText, -1, Forms::Shown::Plain));
}

// ---- In-place editors ----

bool CListCtrlEx::InPlaceEditorRect(int row, int column, QRect& rect) {
    // EnsureRowVisible both scrolls the row into view and turns down a row that does not exist.
    if (column < 0 || column >= columnCount() || !EnsureRowVisible(row)) return false;
    const int width = columnWidth(column);
    if (width < 10) return false;
    int left = columnViewportPosition(column);
    if (left < 0 || left > viewport()->width()) {
        scrollTo(model()->index(row, column), QAbstractItemView::EnsureVisible);
        // Scrolling moves the column, so its position must be read again.
        left = columnViewportPosition(column);
    }
    // The editor is cut at the view's edge: left 50, width 100 and a view 120 wide give right 120
    // and an editor 70 wide.
    const int right = std::min(left + width - 3, viewport()->width());
    rect = QRect(left, rowViewportPosition(row), std::max(1, right - left), rowHeight(row));
    return true;
}

void CListCtrlEx::OpenInPlaceEditor(QWidget* editor, const QRect& rect, int column) {
    // The unchecked cast requires every editor passed in to derive from CCellComboBox.
    auto* combo = static_cast<CCellComboBox*>(editor);
    combo->setFont(font());
    combo->setGeometry(rect);
    if (const QTableWidgetItem* heading = horizontalHeaderItem(column))
        combo->setAccessibleName(heading->text());
    // The popup stays as wide as the whole column even where the editor was cut at the view's
    // edge.
    combo->view()->setMinimumWidth(columnWidth(column));
    connect(combo, &CCellComboBox::editEnded, this,
            [this](const CCellEditEnd& edit) { emit endLabelEdit(edit); });
    // Told before the popup opens, because the release of the opening press is still to come.
    if (m_inMousePress) combo->IgnoreOpeningRelease();
    m_inPlaceEditor = combo;
    combo->show();
    combo->setFocus(Qt::OtherFocusReason);
    combo->showPopup();
}

CInPlaceList* CListCtrlEx::ShowInPlaceList(int row, int column, const QStringList& choices,
                                           const std::vector<int>* itemData) {
    QRect rect;
    if (!InPlaceEditorRect(row, column, rect)) return nullptr;
    const QString current = GetItemText(row, column);
    // An empty cell or a text missing from the choices gives -1, no initial choice; with choices
    // A, B, C the text B gives 1.
    const int initial = current.isEmpty() ? -1 : static_cast<int>(choices.indexOf(current));
    auto* list = new CInPlaceList(row, column, choices, itemData, initial, viewport());
    OpenInPlaceEditor(list, rect, column);
    if (initial >= 0) {
        SetItemText(row, column, choices[initial]);
        // Called once the editor is open, so an override already finds it through
        // GetInPlaceEditor.
        OnInPlaceListInitialChoice(row, column);
    }
    return list;
}

CCheckComboBox* CListCtrlEx::ShowInPlaceCheckList(int row, int column, const QStringList& choices,
                                                  const std::vector<uint32_t>& ids,
                                                  const std::vector<int>& exclusive) {
    QRect rect;
    if (!InPlaceEditorRect(row, column, rect)) return nullptr;
    // Names must match exactly, spaces included: "A,B" checks A and B.
    const QStringList checked = GetItemText(row, column).split(QLatin1Char(','));
    auto* combo = new CCheckComboBox(row, column, viewport());
    for (int i = 0; i < choices.size(); ++i) {
        // A list of ids shorter than the choices is allowed; the remaining choices get id 0.
        const uint32_t id = static_cast<size_t>(i) < ids.size() ? ids[i] : 0;
        combo->AddItem(choices[i], id, std::find(exclusive.begin(), exclusive.end(), i) != exclusive.end());
    }
    for (int i = 0; i < choices.size(); ++i) {
        if (checked.contains(choices[i])) combo->SetCheck(i, true);
    }
    OpenInPlaceEditor(combo, rect, column);
    return combo;
}

void CListCtrlEx::CloseInPlaceEditor() {
    if (m_inPlaceEditor) {
        auto* combo = static_cast<CCellComboBox*>(m_inPlaceEditor.data());
        combo->hidePopup();
        // Tested after the popup is hidden. The editor is not deleted here; the grid only takes
        // the focus back.
        if (combo->hasFocus()) setFocus(Qt::OtherFocusReason);
    }
    if (m_labelEdit->IsEditing() && m_labelEdit->hasFocus()) setFocus(Qt::OtherFocusReason);
}

// ---- The name edit ----

CLSEdit* CListCtrlEx::EditLabel(int row) {
    const bool armed = m_labelEditArmed;
    // Cleared before anything can fail, so a refused attempt does not leave the next call armed.
    m_labelEditArmed = false;
    if (!armed || !EnsureRowVisible(row)) return nullptr;
    // Kept here because the edit's end report brings only the text, not the row.
    m_labelEditRow = row;
    if (!OnBeginLabelEdit(row)) {
        m_labelEditRow = -1;
        return nullptr;
    }
    const int column = m_editColumn >= 0 ? m_editColumn : 0;
    if (const QTableWidgetItem* heading = horizontalHeaderItem(column))
        m_labelEdit->setAccessibleName(heading->text());
    m_labelEdit->raise();
    m_labelEdit->Begin();
    return m_labelEdit;
}

void CListCtrlEx::OnLabelEditEnded(const std::optional<QString>& text) {
    CCellEditEnd edit;
    edit.row = m_labelEditRow;
    edit.column = m_editColumn >= 0 ? m_editColumn : 0;
    edit.text = text;
    edit.editor = m_labelEdit;
    // Cleared before the signal, so a listener may start another name edit without its row being
    // wiped, and a repeated end report finds -1 and sends nothing.
    m_labelEditRow = -1;
    if (edit.row >= 0) emit endLabelEdit(edit);
}
