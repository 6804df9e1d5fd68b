// The editable grid: the child controls of the cells (pickers, buttons), their places, and the
// reports they make through the grid.
#include <QApplication>

#include "controls/listctrlex.h"
#include "controls/listexiconbutton.h"
#include "controls/lsdatetimectrl.h"

void CListCtrlEx::SetCellWidget(int row, int column, QWidget* widget) {
    if (!widget || row < 0 || row >= static_cast<int>(m_cellWidgets.size()) || column < 0 ||
        column >= columnCount())
        return;
    if (QWidget* old = GetCellWidget(row, column); old && old != widget) {
        ForgetCellWidget(old);
        disconnect(old, nullptr, this, nullptr);
        old->hide();
        old->deleteLater();
    }
    widget->setParent(m_outOfView);  // hidden until its row is in view
    // Reached with F2 from the grid, not with Tab: a picker gives Tab back to the grid, so a Tab
    // chain through the cells would never leave it.
    if (widget->focusPolicy() & Qt::TabFocus) widget->setFocusPolicy(Qt::ClickFocus);
    if (widget->accessibleName().isEmpty() && horizontalHeaderItem(column))
        widget->setAccessibleName(horizontalHeaderItem(column)->text());
    m_cellWidgets[row].push_back({column, widget});
    m_widgetRows[widget] = row;
    connect(widget, &QObject::destroyed, this, &CListCtrlEx::ForgetCellWidget);
    ConnectCellWidget(widget);
    if (row >= m_placedFirst && row <= m_placedLast)
        ShowCellWidget(widget, row, column);
    else
        PlaceCellWidgets();
}

QWidget* CListCtrlEx::GetCellWidget(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(m_cellWidgets.size())) return nullptr;
    for (const auto& cell : m_cellWidgets[row]) {
        if (cell.column == column) return cell.widget;
    }
    return nullptr;
}

bool CListCtrlEx::FindCellOfWidget(const QWidget* widget, int& row, int& column) const {
    const auto found = m_widgetRows.find(widget);
    if (found == m_widgetRows.end()) return false;
    for (const auto& cell : m_cellWidgets[found->second]) {
        if (cell.widget == widget) {
            row = found->second;
            column = cell.column;
            return true;
        }
    }
    return false;
}

void CListCtrlEx::ForgetCellWidget(QObject* widget) {
    const auto found = m_widgetRows.find(widget);
    if (found == m_widgetRows.end()) return;
    auto& cells = m_cellWidgets[found->second];
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [widget](const CellWidget& cell) { return cell.widget == widget; }),
                cells.end());
    m_widgetRows.erase(found);
}

void CListCtrlEx::ConnectCellWidget(QWidget* widget) {
    if (auto* picker = qobject_cast<CLSDateTimeCtrl*>(widget)) {
        connect(picker, &CLSDateTimeCtrl::pressed, this, [this, picker] {
            int row = -1, column = -1;
            if (FindCellOfWidget(picker, row, column)) SelectAndFocusRow(row);
        });
        connect(picker, &CLSDateTimeCtrl::valueChangedByUser, this,
                [this, picker] { OnPickerChanged(picker); });
        connect(picker, &CLSDateTimeCtrl::editEnded, this,
                [this, picker](int key, const QString& text) { OnPickerEditEnded(picker, key, text); });
    }
    ConnectCellButton(widget);
}

void CListCtrlEx::OnPickerChanged(CLSDateTimeCtrl* picker) {
    int row = -1, column = -1;
    if (!FindCellOfWidget(picker, row, column)) return;
    picker->m_row = row;
    picker->m_column = column;
    SelectAndFocusRow(row);
    emit cellTimeChanged(picker, row, column);
}

void CListCtrlEx::OnPickerEditEnded(CLSDateTimeCtrl* picker, int key, const QString& text) {
    CCellEditEnd edit;
    if (!FindCellOfWidget(picker, edit.row, edit.column)) return;
    edit.text = text;
    edit.key = key;
    edit.editor = picker;
    emit endLabelEdit(edit);
}

void CListCtrlEx::PlaceCellWidgets() {
    const int rows = static_cast<int>(m_cellWidgets.size());
    if (rows != rowCount()) return;  // a row is being added or deleted
    int first = 0;
    int last = -1;
    if (rows > 0 && viewport()->height() > 0) {
        first = rowAt(0);
        last = rowAt(viewport()->height() - 1);
        if (first < 0) {
            first = 0;
            last = -1;  // no row reaches into the view
        } else if (last < 0) {
            last = rows - 1;
        }
    }
    // Controls of rows that left the view wait hidden outside the viewport (painting and
    // scrolling the viewport then cost the same for any number of rows); those of the rows in
    // view sit on their cells.
    for (int row = std::max(0, m_placedFirst); row <= std::min(m_placedLast, rows - 1); ++row) {
        if (row >= first && row <= last) continue;
        for (auto& cell : m_cellWidgets[row]) {
            // A control that leaves the view with the focus gives it to the grid, not to the
            // next control of the focus chain.
            if (cell.widget->isAncestorOf(QApplication::focusWidget()) || cell.widget->hasFocus())
                setFocus(Qt::OtherFocusReason);
            cell.widget->setParent(m_outOfView);
        }
    }
    for (int row = first; row <= last; ++row) {
        for (auto& cell : m_cellWidgets[row]) ShowCellWidget(cell.widget, row, cell.column);
    }
    m_placedFirst = first;
    m_placedLast = last;
}

void CListCtrlEx::ShowCellWidget(QWidget* widget, int row, int column) {
    if (widget->parentWidget() != viewport()) widget->setParent(viewport());
    widget->setGeometry(GetCellRect(row, column).ToQRect());
    if (widget->isHidden()) widget->show();
}

void CListCtrlEx::ConnectCellButton(QWidget* widget) {
    if (auto* button = qobject_cast<CListEXIconButton*>(widget))
        connect(button, &CListEXIconButton::cellPressed, this,
                [this, button] { OnCellButtonPressed(button); });
}

void CListCtrlEx::SetCellButtonRow(QWidget* widget, int row, int column) {
    if (auto* button = qobject_cast<CListEXIconButton*>(widget)) {
        button->m_row = row;
        button->m_column = column;
    }
}

void CListCtrlEx::OnCellButtonPressed(QWidget* button) {
    // The row the button sits in now, so that a deletion above it never makes it act for
    // another row.
    int row = -1, column = -1;
    if (!FindCellOfWidget(button, row, column)) return;
    SetCellButtonRow(button, row, column);
    OnCellButton(row, column);
}
