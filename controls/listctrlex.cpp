// The editable grid: set-up, rows, flags, texts and selection.
#include "controls/listctrlex.h"

#include <strings.h>

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "controls/gridsupport.h"
#include "controls/lsdatetimectrl.h"
#include "controls/lsedit.h"

// Switches off Qt's own item editing, Tab navigation and header dragging, then links the selection
// and current-row signals to NotifyItemChanged(), so that both kinds of change reach the hook, the
// listeners and the repaint by one path.
CListCtrlEx::CListCtrlEx(Controls::IShellPrompter& prompter, QWidget* parent)
    : QTableWidget(parent),
      m_selectionColour(0x00FF6A31),
      m_backgroundColour(0x00CA644F),
      m_prompter(prompter) {
    setItemDelegate(CreateGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Qt's minimum comes from the style and could hold rows higher than asked; with 1, each height
    // that SetRowHeight() accepts can take effect.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // The user cannot change the column widths: no dragging, no double-click fit.
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(0);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setAutoFillBackground(false);

    m_outOfView = new QWidget(this);
    m_outOfView->setObjectName("cellControlsOutOfView");
    m_outOfView->hide();
    m_labelEdit = new CLSEdit(viewport());
    connect(m_labelEdit, &CLSEdit::editEnded, this, &CListCtrlEx::OnLabelEditEnded);
    // A new column width shifts the cells to its right, and the widgets lying over them do not
    // follow by themselves.
    connect(header, &QHeaderView::sectionResized, this, [this] { PlaceCellWidgets(); });
    auto changed = [this](const QItemSelection& selected, const QItemSelection& deselected) {
        std::vector<int> rows;
        // A selection lists cells, not rows. Moving from row 2 to row 5 in a table of three
        // columns collects 5 5 5 2 2 2, which sorting and unique() cut to 2 and 5, so each row is
        // reported once.
        for (const QModelIndex& index : selected.indexes()) rows.push_back(index.row());
        for (const QModelIndex& index : deselected.indexes()) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int row : rows) NotifyItemChanged(row);
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, changed);
    // The current row can move while the selection stays as it is, so it needs its own link.
    // Either index may be invalid, as when there was no current row before.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (previous.isValid()) NotifyItemChanged(previous.row());
                if (current.isValid()) NotifyItemChanged(current.row());
            });
    // A scroll by the user takes the focus, which ends an open editor.
    auto takeFocus = [this] {
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    };
    // actionTriggered comes from slider actions and not from setValue(), so a scroll made by
    // setValue() does not take the focus here.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, takeFocus);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, takeFocus);
}

CListCtrlEx::~CListCtrlEx() {
    // The cell widgets go with the viewport after this object's members; they must not report
    // back into them.
    for (auto& row : m_cellWidgets) {
        for (auto& cell : row) disconnect(cell.widget, nullptr, this, nullptr);
    }
    if (m_inPlaceEditor) disconnect(m_inPlaceEditor, nullptr, this, nullptr);
    disconnect(m_labelEdit, nullptr, this, nullptr);
}

// The hook runs first, then the signal's receivers; the redraw comes last so that it covers what
// they changed in the row.
void CListCtrlEx::NotifyItemChanged(int row) {
    if (row < 0 || row >= rowCount()) return;
    OnItemChanged(row);
    emit listItemChanged(row);
    RedrawRow(row);
}

void CListCtrlEx::InitList() {
    m_markerImage = LoadGridArt(kMarkerIcon, 8);
    m_checkImages[0] = LoadGridArt(kUncheckedIcon, 16);
    m_checkImages[1] = LoadGridArt(kCheckedIcon, 16);
    setFont(GridFont(this));
    SetRowHeight(32);
}

void CListCtrlEx::OnCellDoubleClick(int, int) {}
void CListCtrlEx::ShowContextMenu(QWidget*, int, int) {}
int CListCtrlEx::OnCellButton(int, int) {
    return 1;
}
void CListCtrlEx::UpdateRowButtons(int) {}
void CListCtrlEx::DestroyAllRowControls() {}
void CListCtrlEx::OnItemChanged(int) {}
void CListCtrlEx::OnInPlaceListInitialChoice(int, int) {}
bool CListCtrlEx::OnBeginLabelEdit(int) {
    return false;
}

QString CListCtrlEx::GetCellToolTipText(int row, int column) {
    return GetItemText(row, column);
}

// The whole name is compared without regard to case: "ADMIN" matches, "Admin2" does not.
bool CListCtrlEx::IsAdminUser() const {
    return strcasecmp(m_loginUser.c_str(), "Admin") == 0;
}

// A host set explicitly goes before the parent widget. The result is null when the parent is no
// host either, so callers must test it.
IListCtrlExHost* CListCtrlEx::Host() const {
    if (m_host) return m_host;
    return dynamic_cast<IListCtrlExHost*>(parentWidget());
}

void CListCtrlEx::SetEmptyText(const QString& text) {
    m_emptyText = text;
    viewport()->update();
}

// A height of 0 or less becomes 1. The cell widgets are placed again because the rows under them
// have moved.
void CListCtrlEx::SetRowHeight(int height) {
    m_rowHeight = std::max(1, height);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    PlaceCellWidgets();
}

void CListCtrlEx::SetBackgroundColour(uint32_t colour) {
    m_backgroundColour = colour;
    viewport()->update();
}

void CListCtrlEx::SetParentBackground(bool on) {
    m_parentBackground = on;
    viewport()->update();
}

void CListCtrlEx::InsertColumn(int column, const QString& heading, int width) {
    // A position past the end appends: with three columns, 10 becomes 3. Rows already there get no
    // item in the new column until SetItemText() makes one.
    column = std::clamp(column, 0, columnCount());
    insertColumn(column);
    auto* item = new QTableWidgetItem(heading);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, item);
    // A negative width leaves the column at the header's default width.
    if (width >= 0) setColumnWidth(column, width);
}

// The position argument is not used: a new row always goes last, so callers must work with the
// returned row number, or -1 when the row limit is reached. A limit of -1 means none.
int CListCtrlEx::InsertItem(int, const QString& text) {
    if (m_maxRows != -1 && rowCount() >= m_maxRows) {
        ShowRowLimitMessage();
        return -1;
    }
    const int row = rowCount();
    // Both per-row lists grow before insertRow(), so that code run by its signals already finds
    // entries for the new row.
    m_rowFlags.push_back(0);
    m_cellWidgets.emplace_back();
    insertRow(row);
    for (int column = 0; column < columnCount(); ++column) {
        auto* item = new QTableWidgetItem(column == 0 ? text : QString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, column, item);
    }
    return row;
}

bool CListCtrlEx::DeleteItem(int row) {
    if (row < 0 || row >= rowCount()) return false;
    // An open editor reports for the row it was opened on before the rows move.
    CloseInPlaceEditor();
    removeRow(row);
    for (auto& cell : m_cellWidgets[row]) {
        // deleteLater() leaves the widget alive until the event loop runs again; until then it
        // must neither report to the grid nor be seen.
        disconnect(cell.widget, nullptr, this, nullptr);
        m_widgetRows.erase(cell.widget);
        cell.widget->hide();
        cell.widget->deleteLater();  // it may be the very control whose report led here
    }
    m_cellWidgets.erase(m_cellWidgets.begin() + row);
    // Every later row has moved up by one, and each place that remembers a row number must follow.
    // After deleting row 2 of 5, the controls of the old rows 3 and 4 are renumbered 2 and 3.
    for (int later = row; later < static_cast<int>(m_cellWidgets.size()); ++later) {
        for (auto& cell : m_cellWidgets[later]) {
            m_widgetRows[cell.widget] = later;
            if (auto* picker = qobject_cast<CLSDateTimeCtrl*>(cell.widget)) picker->m_row = later;
            SetCellButtonRow(cell.widget, later, cell.column);
        }
    }
    if (row < static_cast<int>(m_rowFlags.size())) m_rowFlags.erase(m_rowFlags.begin() + row);
    // The controls shown before now belong to the rows one up from the deleted one.
    if (row < m_placedFirst) --m_placedFirst;
    if (row <= m_placedLast) --m_placedLast;
    PlaceCellWidgets();
    viewport()->update();
    return true;
}

bool CListCtrlEx::DeleteAllItems() {
    // Going from the last row up means no later widgets have to be renumbered, and DeleteItem()
    // still releases each row's controls.
    for (int row = rowCount() - 1; row >= 0; --row) DeleteItem(row);
    RedrawRow(-1, 0, true);
    setRowCount(0);
    return true;
}

// Without a host every change is allowed.
bool CListCtrlEx::AskRowFlagsChanging(int row, uint32_t bits, bool set) {
    IListCtrlExHost* host = Host();
    return !host || host->OnRowFlagsChanging(*this, row, bits, set);
}

bool CListCtrlEx::SetRowFlags(int row, uint32_t bits, bool set) {
    if (row < 0 || row >= static_cast<int>(m_rowFlags.size())) return false;
    // The host is asked before anything changes, for clearing as well as setting, so a refusal
    // leaves the flags untouched. Callers get false both for that and for a bad row.
    if (!AskRowFlagsChanging(row, bits, set)) return false;
    if (set) {
        m_rowFlags[row] |= bits;
        // The result is not used: if the host refuses the selection, the row stays marked all the
        // same.
        if (bits & kMarked) SelectAndFocusRow(row);
    } else {
        m_rowFlags[row] &= ~bits;
    }
    RedrawRow(row);
    return true;
}

bool CListCtrlEx::TestRowFlags(int row, uint32_t mask) const {
    if (row < 0 || row >= static_cast<int>(m_rowFlags.size())) return false;
    // All bits of the mask must be set: flags 1 with mask 3 give false. A mask of 0 gives true for
    // any existing row.
    return (m_rowFlags[row] & mask) == mask;
}

bool CListCtrlEx::SetCheck(int row, bool checked) {
    return SetRowFlags(row, kChecked, checked);
}
bool CListCtrlEx::GetCheck(int row) {
    return TestRowFlags(row, kChecked);
}

bool CListCtrlEx::SetItemText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
    } else {
        // The flags match those of InsertItem(), without ItemIsEditable, so that a cell made late
        // behaves like the others.
        auto* created = new QTableWidgetItem(text);
        created->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, column, created);
    }
    return true;
}

QString CListCtrlEx::GetItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

// The number is kept in the item of column 0, so a table without columns cannot hold any.
bool CListCtrlEx::SetItemData(int row, uint32_t data) {
    QTableWidgetItem* cell = item(row, 0);
    if (!cell) return false;
    cell->setData(Qt::UserRole, QVariant::fromValue<uint>(data));
    return true;
}

uint32_t CListCtrlEx::GetItemData(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(Qt::UserRole).toUInt() : 0;
}

// Compares whole texts of column 0 without regard to case and returns the first match, unlike
// IsNameUsed(), which tells "Door" from "door".
int CListCtrlEx::FindItem(const QString& text) {
    for (int row = 0; row < rowCount(); ++row) {
        if (GetItemText(row, 0).compare(text, Qt::CaseInsensitive) == 0) return row;
    }
    return -1;
}

int CListCtrlEx::FindItemByData(uint32_t data) {
    for (int row = 0; row < rowCount(); ++row) {
        // Rows whose data was never set read as 0, so a search for 0 finds the first of them.
        if (GetItemData(row) == data) return row;
    }
    return -1;
}

bool CListCtrlEx::IsNameUsed(int skipRow, const QString& name) const {
    for (int row = 0; row < rowCount(); ++row) {
        // skipRow lets a row being renamed keep its own name; -1 checks every row.
        if (row != skipRow && GetItemText(row, 0) == name) return true;
    }
    return false;
}

bool CListCtrlEx::IsRowSelected(int row) const {
    return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

// Focus here means Qt's current index, not the keyboard focus.
bool CListCtrlEx::IsRowFocused(int row) const {
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() == row;
}

bool CListCtrlEx::MarkerPressEdits(int row, int x, int y, const CCellRect& cell) {
    constexpr int kMarkerArea = 15;
    // The marker is the top right corner. In a cell with right edge 100 and top 40, presses from x
    // 85 on and down to y 55 count. The press must already lie in the cell, as the other two edges
    // are not tested.
    if (x < cell.right - kMarkerArea || y > cell.top + kMarkerArea) return false;
    if (!IsRowFocused(row)) {
        SelectAndFocusRow(row);  // the first press only selects
        return false;
    }
    return true;
}

bool CListCtrlEx::SelectAndFocusRow(int row) {
    if (row < 0 || row >= rowCount()) return false;
    // A row already selected and current succeeds without the host being asked again.
    if (IsRowSelected(row) && IsRowFocused(row)) return true;
    // True from OnListItemChanging() forbids the move, the reverse of OnRowFlagsChanging(), where
    // true allows.
    if (IListCtrlExHost* host = Host(); host && host->OnListItemChanging(*this, row)) return false;
    // Keeps the current column; without a current cell column() is -1, which becomes 0.
    const int column = std::max(0, currentIndex().column());
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // In single selection the old row has to be cleared here, since the selection model does not
    // know the view's mode; in other modes earlier rows stay selected.
    if (selectionMode() == QAbstractItemView::SingleSelection) flags |= QItemSelectionModel::Clear;
    selectionModel()->setCurrentIndex(model()->index(row, column), flags);
    return true;
}
