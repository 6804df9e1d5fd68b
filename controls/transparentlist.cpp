#include "controls/transparentlist.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "controls/background.h"
#include "controls/gridsupport.h"
#include "controls/ownerdatamodel.h"
#include "controls/qcolorref.h"
#include "controls/resources.h"

namespace {

constexpr int kCheckArea = 16;

// Row colours, check images and text, as the list draws every row.
class CTransparentListDelegate : public QStyledItemDelegate {
public:
    explicit CTransparentListDelegate(CTransparentListCtrl* list)
        : QStyledItemDelegate(list),
          m_list(list),
          m_checkImages{QPixmap(ResourcePath("icon", kUncheckedIcon)),
                        QPixmap(ResourcePath("icon", kCheckedIcon))} {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect cell = option.rect;
        const bool selected = (option.state & QStyle::State_Selected) &&
                              (m_list->selectionMode() != QAbstractItemView::SingleSelection ||
                               m_list->SelectedRow() == index.row());
        QColor textColor;
        if (selected) {
            painter->fillRect(cell, ToQColor(m_list->SelectionColor()));
            textColor = ToQColor(0x00FFFF);
        } else {
            if (m_list->BackgroundColor() != kNoFillColor)
                painter->fillRect(cell, ToQColor(m_list->BackgroundColor()));
            textColor = ToQColor(0x00DCDC);
        }
        int textLeft = cell.left() + 5;
        if (m_list->HasCheckBoxes()) {
            // A row without a state of 0 or 1 shows its fill only, in every column.
            const int state = m_list->RowState(index.row());
            if (state != 0 && state != 1) return;
            if (index.column() == 0) {
                painter->drawPixmap(0, cell.top() + m_list->RowHeight() / 2 - 8, m_checkImages[state]);
                textLeft = cell.left() + 18;
            }
        }
        const QRect textRect(textLeft, cell.top(), std::max(0, cell.right() + 1 - textLeft), cell.height());
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->setPen(textColor);
        painter->setFont(option.font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_list->RowHeight()};
    }

private:
    CTransparentListCtrl* m_list;
    QPixmap m_checkImages[2];
};

}  // namespace

// Lets the parent refuse a change of the selected row, whatever causes it. One mouse press or
// key moves the current row and the selection in separate steps: the parent is asked once.
class CGuardedSelectionModel : public QItemSelectionModel {
public:
    CGuardedSelectionModel(QAbstractItemModel* model, CTransparentListCtrl* list)
        : QItemSelectionModel(model, list), m_list(list) {}

    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override {
        const int oldRow = currentIndex().isValid() ? currentIndex().row() : -1;
        const int newRow = index.isValid() ? index.row() : -1;
        if (!m_approving && newRow != oldRow && !Decide(oldRow, newRow)) return;
        const bool approving = std::exchange(m_approving, true);
        QItemSelectionModel::setCurrentIndex(index, command);
        m_approving = approving;
    }

    void select(const QItemSelection& selection, SelectionFlags command) override {
        if (!m_approving && command != NoUpdate) {
            const int oldRow = m_list->SelectedRow();
            int newRow = oldRow;
            if (command & (Clear | ClearAndSelect)) newRow = -1;
            if ((command & Select) && !selection.isEmpty()) newRow = selection.first().top();
            if (newRow != oldRow && !Decide(oldRow, newRow)) return;
        }
        const bool approving = std::exchange(m_approving, true);
        QItemSelectionModel::select(selection, command);
        m_approving = approving;
    }

    // The decisions of one user action are kept until it ends.
    void EndAction() { m_decided = -2; }

private:
    bool Decide(int oldRow, int newRow) {
        if (newRow == m_decided) return m_allowed;
        m_allowed = m_list->AllowChange(oldRow, newRow);
        if (m_list->m_inAction) m_decided = newRow;
        return m_allowed;
    }

    CTransparentListCtrl* m_list;
    bool m_approving = false;
    int m_decided = -2;
    bool m_allowed = true;
};

CTransparentListCtrl::CTransparentListCtrl(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new CTransparentListDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setTabKeyNavigation(false);
    viewport()->setAutoFillBackground(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // The user cannot drag, fit or move a column.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
}

void CTransparentListCtrl::setModel(QAbstractItemModel* model) {
    QItemSelectionModel* old = selectionModel();
    QTableView::setModel(model);
    if (model == nullptr) return;
    QItemSelectionModel* created = selectionModel();
    setSelectionModel(new CGuardedSelectionModel(model, this));
    if (created != old) delete created;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTransparentListCtrl::OnSelectionChanged);
}

void CTransparentListCtrl::SetCheckBoxes(bool on) {
    m_checkBoxes = on;
    viewport()->update();
}

void CTransparentListCtrl::SetTransparent(bool on) {
    m_transparent = on;
    m_rebuild = true;
    viewport()->update();
}

void CTransparentListCtrl::SetNotifyParent(bool on, ITransparentListParent* parent) {
    m_notifyParent = on;
    m_parentHandler = parent;
}

void CTransparentListCtrl::SetRowHeight(int height) {
    m_rowHeight = std::max(1, height);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
}

void CTransparentListCtrl::SetBackgroundColor(COLORREF color) {
    m_backgroundColor = color;
    viewport()->update();
}

void CTransparentListCtrl::SetItemCount(int count, unsigned) {
    if (auto* owned = qobject_cast<COwnerDataModel*>(model())) owned->SetItemCount(count);
}

void CTransparentListCtrl::RedrawItem(int row, int extra) {
    if (row < 0) {
        viewport()->repaint();
        return;
    }
    if (model() == nullptr || row >= model()->rowCount()) return;
    QRect area = visualRect(model()->index(row, 0));
    area.setLeft(0);
    area.setRight(viewport()->width());
    area.setBottom(area.bottom() + std::max(0, extra));
    viewport()->repaint(area);
}

int CTransparentListCtrl::HitTestCell(QPoint point, int* column) const {
    const int row = rowAt(point.y());
    const int col = columnAt(point.x());
    if (column != nullptr) *column = row >= 0 ? col : -1;
    return row;
}

int CTransparentListCtrl::RowState(int row) const {
    if (model() == nullptr || row < 0 || row >= model()->rowCount()) return -1;
    const QVariant state = model()->index(row, 0).data(Qt::CheckStateRole);
    if (!state.isValid()) return -1;
    const int value = state.toInt();
    if (value == Qt::Unchecked) return 0;
    return value == Qt::Checked ? 1 : -1;
}

int CTransparentListCtrl::SelectedRow() const {
    if (selectionModel() == nullptr) return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CTransparentListCtrl::InAction(const std::function<void()>& action) {
    m_inAction = true;
    action();
    m_inAction = false;
    if (auto* guarded = dynamic_cast<CGuardedSelectionModel*>(selectionModel())) guarded->EndAction();
}

bool CTransparentListCtrl::AllowChange(int oldRow, int newRow) {
    if (!m_notifyParent || m_parentHandler == nullptr) return true;
    return m_parentHandler->OnTListItemChanging(this, oldRow, newRow) != 1;
}

void CTransparentListCtrl::OnSelectionChanged(const QItemSelection& selected,
                                              const QItemSelection& deselected) {
    for (const QItemSelectionRange& range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (m_notifyParent) emit TListItemChanged(row, false);
            RedrawItem(row);
        }
    for (const QItemSelectionRange& range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (m_notifyParent) emit TListItemChanged(row, true);
            RedrawItem(row);
        }
}

void CTransparentListCtrl::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        if (m_lastClient != size()) {
            m_lastClient = size();
            m_rebuild = true;
        }
        if (m_transparent) {
            if (m_rebuild) {
                m_background = ComposePageBackground(size(), BackgroundOrigin(this), rect());
                m_rebuild = false;
                ++m_backgroundBuilds;
            }
            const QRect area = viewport()->geometry();
            painter.drawPixmap(QPoint(0, 0), m_background, area);
        } else if (m_backgroundColor != kNoFillColor) {
            painter.fillRect(viewport()->rect(), ToQColor(m_backgroundColor));
        }
    }
    QTableView::paintEvent(event);
}

bool CTransparentListCtrl::InCheckArea(QPoint point, int* row) const {
    int column = -1;
    *row = HitTestCell(point, &column);
    return *row >= 0 && m_checkBoxes && column == 0 && point.x() < kCheckArea;
}

void CTransparentListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    int row = -1;
    // Below the last row: swallowed, the selection stays.
    if (HitTestCell(point, nullptr) < 0) return event->accept();
    if (event->button() == Qt::LeftButton && InCheckArea(point, &row)) {
        // A press in a check box leaves the selection; the parent toggles the row's state.
        m_checkPress = true;
        setFocus(Qt::MouseFocusReason);
        const QRect cell = visualRect(model()->index(row, 0));
        if (point.y() > cell.top() && point.y() < cell.bottom()) {
            emit TListClick(row);
            RedrawItem(row);
        }
        return event->accept();
    }
    InAction([&] { QTableView::mousePressEvent(event); });
}

void CTransparentListCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (m_checkPress) return event->accept();
    InAction([&] { QTableView::mouseMoveEvent(event); });
}

void CTransparentListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(m_checkPress, false)) return event->accept();
    InAction([&] { QTableView::mouseReleaseEvent(event); });
}

void CTransparentListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    int row = -1;
    if (HitTestCell(event->position().toPoint(), nullptr) < 0 ||
        InCheckArea(event->position().toPoint(), &row))
        return event->accept();
    InAction([&] { QTableView::mouseDoubleClickEvent(event); });
}

void CTransparentListCtrl::keyPressEvent(QKeyEvent* event) {
    emit ListKeyDown(event->key());
    InAction([&] { QTableView::keyPressEvent(event); });
}

void CTransparentListCtrl::wheelEvent(QWheelEvent* event) {
    viewport()->update();
    QTableView::wheelEvent(event);
}

// The background stands still while the rows move: the whole viewport is drawn again.
void CTransparentListCtrl::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    viewport()->update();
}
