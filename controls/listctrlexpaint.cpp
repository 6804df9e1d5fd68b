// The editable grid: painting, tool tips, scrolling and the placing of the cells' controls.
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include "controls/background.h"
#include "controls/gridsupport.h"
#include "controls/listctrlex.h"
#include "controls/qcolorref.h"

namespace {
const QColor kMarkedFill(255, 0, 0);
const QColor kSelectedText(255, 255, 0);
const QColor kText(220, 220, 0);
constexpr int kMaxToolTip = 1023;
}  // namespace

// Paints each cell through the grid; it opens no editor of its own and leaves the cells'
// controls alone (they are the tables' and the grid's).
class CListCtrlExDelegate : public QStyledItemDelegate {
public:
    explicit CListCtrlExDelegate(CListCtrlEx* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        m_grid->PaintCell(*painter, index.row(), index.column());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(m_grid->columnWidth(index.column()), m_grid->GetRowHeight());
    }
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    CListCtrlEx* m_grid;
};

QAbstractItemDelegate* CreateGridDelegate(CListCtrlEx* grid) {
    return new CListCtrlExDelegate(grid);
}

CCellRect CListCtrlEx::GetCellRect(int row, int column) const {
    CCellRect cell;
    cell.left = columnViewportPosition(column);
    cell.top = rowViewportPosition(row);
    cell.right = cell.left + columnWidth(column);
    cell.bottom = cell.top + rowHeight(row);
    return cell;
}

void CListCtrlEx::PaintCell(QPainter& painter, int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rowFlags.size())) return;
    CCellRect cell = GetCellRect(row, column);
    const QRect area = cell.ToQRect();
    const bool selected = IsRowSelected(row);
    painter.save();
    if (m_rowFlags[row] & kMarked)
        painter.fillRect(area, kMarkedFill);
    else if (selected)
        painter.fillRect(area, ToQColor(m_selectionColour));
    else if (m_backgroundColour != kNoFill)
        painter.fillRect(area, ToQColor(m_backgroundColour));
    const bool checkCell = m_checkBoxColumn && column == 0;
    if (checkCell) cell.left += 18;
    painter.save();
    DrawCell(row, column, cell, selected, painter);
    painter.restore();
    if (checkCell) {
        const QPixmap& image = m_checkImages[(m_rowFlags[row] & kChecked) ? 1 : 0];
        painter.drawPixmap(area.left(), area.top() + m_rowHeight / 2 - 8, image);
    }
    QRect textArea = cell.ToQRect();
    if (!checkCell) textArea.translate(2, 0);
    painter.setPen(selected ? kSelectedText : kText);
    painter.setFont(font());
    const QString text =
        painter.fontMetrics().elidedText(GetItemText(row, column), Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // The cell a key (F2, Space) acts on.
    if (hasFocus() && currentIndex().row() == row && currentIndex().column() == column) {
        QPen pen(selected ? kSelectedText : kText);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(area.adjusted(1, 1, -2, -2));
    }
    painter.restore();
}

void CListCtrlEx::PaintBackground(QPainter& painter, const QRect& area) {
    if (m_parentBackground) {
        // The page picture under the rows, rebuilt when the grid's size or place changes.
        const QPoint origin = BackgroundOrigin(this) + viewport()->pos();
        if (m_background.isNull() || m_background.size() != viewport()->size() ||
            m_backgroundOrigin != origin) {
            m_background = ComposePageBackground(viewport()->size(), origin, viewport()->rect());
            m_backgroundOrigin = origin;
        }
        painter.drawPixmap(area.topLeft(), m_background, area);
    } else if (m_backgroundColour != kNoFill) {
        painter.fillRect(area, ToQColor(m_backgroundColour));
    }
}

void CListCtrlEx::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        PaintBackground(painter, event->rect());
    }
    QTableWidget::paintEvent(event);
    if (rowCount() == 0 && !m_emptyText.isEmpty()) {
        QPainter painter(viewport());
        painter.setPen(kText);
        painter.setFont(font());
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText.trimmed());
    }
}

void CListCtrlEx::RedrawRow(int row, int extra, bool visibleOnly) {
    if (row == -1) {
        viewport()->update();
        return;
    }
    if (row < 0 || row >= rowCount()) return;
    if (visibleOnly && !EnsureRowVisible(row)) return;
    const CCellRect cell = GetCellRect(row, 0);
    viewport()->update(QRect(0, cell.top, viewport()->width(), cell.Height() + extra));
}

void CListCtrlEx::FitHeightToRows(int rows) {
    const QHeaderView* header = horizontalHeader();
    const int headerHeight = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
    resize(width(), m_rowHeight * rows + headerHeight + 6);
}

bool CListCtrlEx::EnsureRowVisible(int row) {
    if (row < 0 || row >= rowCount()) return false;
    const int top = rowViewportPosition(row);
    if (top + rowHeight(row) > 0 && top < viewport()->height()) return true;
    const int column = std::max(0, columnAt(0));
    scrollTo(model()->index(row, column), QAbstractItemView::EnsureVisible);
    return true;
}

int CListCtrlEx::HitTestCell(const QPoint& point, int& column) const {
    const int row = rowAt(point.y());
    const int hit = columnAt(point.x());
    if (row < 0 || hit < 0) return -1;
    column = hit;
    return row;
}

bool CListCtrlEx::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTableWidget::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    int column = -1;
    const int row = HitTestCell(help->pos(), column);
    QString tip;
    if (row >= 0 && HasCellToolTip(column)) tip = GetCellToolTipText(row, column);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // One line per list entry.
    tip.replace(QLatin1Char(','), QLatin1Char('\n'));
    if (tip.size() > kMaxToolTip) tip.truncate(kMaxToolTip);
    if (Qt::mightBeRichText(tip))
        tip = QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped().replace('\n', "<br>") +
              "</p>";
    QToolTip::showText(help->globalPos(), tip, viewport(), GetCellRect(row, column).ToQRect());
    return true;
}

void CListCtrlEx::scrollContentsBy(int dx, int dy) {
    // The headers follow the scroll bars as the table view sets them. The rows are painted
    // afresh rather than moved, so that only the controls of the rows in view are moved (moving
    // every child of the viewport would cost a step per row).
    auto follow = [](QHeaderView* header, const QScrollBar* bar, ScrollMode mode) {
        if (mode == QAbstractItemView::ScrollPerPixel)
            header->setOffset(bar->value());
        else if (bar->maximum() > 0 && bar->value() == bar->maximum())
            header->setOffsetToLastSection();
        else
            header->setOffsetToSectionPosition(bar->value());
    };
    if (dx) follow(horizontalHeader(), horizontalScrollBar(), horizontalScrollMode());
    if (dy) follow(verticalHeader(), verticalScrollBar(), verticalScrollMode());
    viewport()->update();
    PlaceCellWidgets();
}

void CListCtrlEx::updateGeometries() {
    QTableWidget::updateGeometries();
    PlaceCellWidgets();
}

void CListCtrlEx::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    ResizeColumns();
    PlaceCellWidgets();
}

void CListCtrlEx::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    PlaceCellWidgets();
}
