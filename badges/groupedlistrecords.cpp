/*
 * Loads, sorts, searches and edits the entries of the chosen group, and turns keys, check-box
 * clicks, menu commands and drags into calls on m_form and m_selection. The entries live in the
 * form and the lists address them by row, so the code that replaces, moves or removes entries
 * clears the selection first and tells the model afterwards. Row numbers become record ids through
 * RecordsOf before a delete question, an add or a drag. The event filter sees keys first, then the
 * mouse events of the record viewport and the drag events of the group viewport.
 */
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRubberBand>
#include <cstring>

#include "badges/badgestext.h"
#include "badges/groupedlistmodels.h"
#include "badges/groupedlistpage.h"
#include "controls/iconbutton.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "controls/transparentctrls.h"
#include "core/texts.h"

using namespace Badges::Lists;

namespace {

constexpr int kWaitThreshold = 500;  // more entries show the wait text while they are sorted

}  // namespace

// ---- records

void CGroupedListPage::LoadRecords() {
    m_recordList->clearSelection();
    m_form.LoadMembers(m_current);
    // The chosen ids outlive a change of group in m_selection, so freshly loaded entries need
    // their flags set again.
    if (m_choosing) m_selection.ApplyFlags(m_form.Entries());
    // Must come before the sort: SortRecords reports changed rows but never a new row count.
    EntriesChanged();
    SortRecords(true);
    // Replaces the sorted text that SortRecords leaves after a long sort.
    ShowCount(m_texts.countLoaded);
}

void CGroupedListPage::EntriesChanged() {
    m_recordModel->SetItemCount(m_form.Entries().Size());
    m_recordModel->RowsChanged(0, m_form.Entries().Size() - 1);
}

void CGroupedListPage::RowsChanged(int first, int last) {
    m_recordModel->RowsChanged(first, last);
}

void CGroupedListPage::ShowCount(int textId) {
    // The number is the form's entry count at this moment, so callers change the entries first.
    m_count->setText(ToQ(FormatResourceString(textId, {std::to_string(m_form.Entries().Size())})));
}

void CGroupedListPage::SortRecords(bool withWait) {
    // 501 entries show the wait text, 500 do not.
    const bool wait = withWait && m_form.Entries().Size() > kWaitThreshold;
    if (wait) {
        m_count->setText(ResText(Badges::IDS_SORTING));
        // setText only schedules a paint, and the sort keeps the event loop from running; repaint
        // draws the wait text at once.
        m_count->repaint();
    }
    // Sorting moves records under fixed row numbers, so a kept selection would mark other records.
    m_recordList->clearSelection();
    m_form.SortEntries();
    m_recordModel->RowsChanged(0, m_form.Entries().Size() - 1);
    UpdateSortHeader();
    if (wait) ShowCount(m_texts.countSorted);
}

void CGroupedListPage::UpdateSortHeader() {
    const SortState& sort = m_form.Sort();
    m_recordList->horizontalHeader()->setSortIndicator(
        sort.column, sort.direction == kDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CGroupedListPage::OnRecordColumnClick(int column) {
    // Only columns 0 and 1 sort. The header may already have moved its arrow to the clicked
    // column, so it is set back from the unchanged sort state.
    if (column != 0 && column != 1) {
        UpdateSortHeader();
        return;
    }
    SortState& sort = m_form.Sort();
    sort.column = column;
    // The direction flips on every sorting click, also when the column changes: from column 0
    // ascending, a click on column 1 gives column 1 descending.
    sort.direction = sort.direction == kAscending ? kDescending : kAscending;
    SortRecords(true);
    m_recordList->RedrawItem(-1);
}

void CGroupedListPage::OnFind() {
    std::string text;
    const int field = m_findField->currentIndex();
    // No chosen field, text that FromQ cannot convert and an empty text all end the search
    // silently.
    if (field < 0 || !FromQ(m_findEdit->text(), text) || text.empty()) return;
    const int row = m_form.Find(text, field);
    if (row < 0) {
        m_findEdit->setFocus();
        Controls::ShowErrorText(m_context.prompter, GetResourceString(m_texts.failFind[field == 1 ? 1 : 0]));
        return;
    }
    // Earlier selected rows are dropped so that a following delete or drag does not take them
    // along with the found record.
    m_recordList->clearSelection();
    const QModelIndex index = m_recordModel->index(row, 0);
    m_recordList->setCurrentIndex(index);
    m_recordList->scrollTo(index, QAbstractItemView::EnsureVisible);
    m_recordList->setFocus();
}

std::vector<int> CGroupedListPage::SelectedRecordRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_recordList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt promises no order for selectedRows, while callers get ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CGroupedListPage::OnDeleteRecords() {
    // Read before clearSelection, which would leave nothing to delete; the question and the
    // deletion use the same rows.
    const std::vector<int> rows = SelectedRecordRows();
    if (!ConfirmDelete(m_form.RecordsOf(rows), m_texts.buttonTips[3])) return;
    m_recordList->clearSelection();
    m_form.DeleteRecords(rows);
    EntriesChanged();
    ShowCount(m_texts.countDeleted);
}

void CGroupedListPage::OnRemoveFromGroup() {
    if (m_current == m_form.AllGroup()) return;
    const std::vector<int> rows = SelectedRecordRows();
    m_recordList->clearSelection();
    m_form.RemoveFromGroup(m_current, rows);
    EntriesChanged();
    ShowCount(m_texts.countChanged);
    // After the removal the old row number may belong to another record or to none.
    m_contextRow = -1;
    if (m_choosing) window()->update();
}

// ---- selection mode

void CGroupedListPage::OnGroupCheckClick(int row) {
    if (!m_choosing || row < 0 || row >= static_cast<int>(m_groups.size())) return;
    GroupRow& group = m_groups[static_cast<size_t>(row)];
    if (group.group == 0) return;
    // Flipped first, so the new value decides below between checking and unchecking the group.
    group.flag ^= 1;
    if (group.flag != 0)
        m_selection.CheckGroup(group.group, group.group == m_current, m_form.Entries());
    else
        m_selection.UncheckGroup(group.group, true, m_form.Entries());
    m_groupModel->RowsChanged(row, row);
    // One group click can change the flags of many records, so all rows are redrawn, not just the
    // group's.
    RowsChanged(0, m_form.Entries().Size() - 1);
}

void CGroupedListPage::OnRecordCheckClick(int row) {
    if (!m_choosing) return;
    const int selected = m_groupList->SelectedRow();
    GroupRow* group = selected >= 0 && selected < static_cast<int>(m_groups.size())
                          ? &m_groups[static_cast<size_t>(selected)]
                          : nullptr;
    // The selection decides the click; a refusal leaves both lists as they are. It is told whether
    // the chosen group is checked, and reports back when the click takes that check away.
    const auto click = m_selection.ClickRecord(row, m_current, group && group->flag != 0, m_form.Entries());
    if (click.refusal) {
        Controls::ShowRefusal(m_context.prompter, click.refusal);
        return;
    }
    if (click.groupUnchecked && group) {
        group->flag = 0;
        m_groupModel->RowsChanged(selected, selected);
    }
    RowsChanged(row, row);
}

void CGroupedListPage::OnAddToGroup(uint32_t group) {
    // Takes the selected rows, not the context row. The shown entries are not reloaded.
    m_form.AddToGroup(group, m_form.RecordsOf(SelectedRecordRows()));
}

QMenu* CGroupedListPage::BuildContextMenu(int row) {
    m_contextRow = row;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordMenu"));
    QAction* remove =
        menu->addAction(QStringLiteral("Remove From Group"), this, &CGroupedListPage::OnRemoveFromGroup);
    remove->setEnabled(m_current != m_form.AllGroup());
    QMenu* add = menu->addMenu(QStringLiteral("Add To Group"));
    const uint32_t all = m_form.AllGroup();
    for (const GroupRow& group : m_groups) {
        // The all-group and the group on show are left out as targets.
        if (group.group == all || group.group == m_current) continue;
        QAction* action = add->addAction(ToQShown(group.name));
        action->setData(QVariant::fromValue(group.group));
        // The id is captured by value: the loop variable is gone when the action fires, and
        // m_groups may have been refilled.
        connect(action, &QAction::triggered, this, [this, id = group.group] { OnAddToGroup(id); });
    }
    menu->addAction(QLatin1String(m_texts.parametersItem), this, &CGroupedListPage::OnRecordParameters);
    return menu;
}

// ---- keys, dragging

bool CGroupedListPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == m_findEdit && enter) {
            OnFind();
            // In selection mode the key stops here, so the container's OK does not close.
            return m_choosing;
        }
        const bool shifted = static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier;
        // The list pointers are tested because events can arrive before the lists exist.
        if (m_recordList && watched == m_recordList && key == Qt::Key_F10 && shifted) {
            const int row = m_recordList->currentIndex().row();
            OpenRecordMenu(row, m_recordList->visualRect(m_recordList->model()->index(row, 0)).bottomLeft());
            return true;
        }
    }
    // An item view gets its mouse and drag events on its viewport, so that is the object compared
    // here.
    if (m_recordList && watched == m_recordList->viewport()) return FilterRecordViewport(event);
    if (m_groupList && watched == m_groupList->viewport()) return FilterGroupViewport(event);
    return CPropertyPage::eventFilter(watched, event);
}

bool CGroupedListPage::FilterRecordViewport(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressed = mouse->button() == Qt::LeftButton;
        m_pressPoint = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressed = false;
    } else if (event->type() == QEvent::MouseMove && m_pressed) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is |dx| + |dy|: with a start distance of 10, a move by (6, 4) starts the
        // drag and (6, 3) does not.
        if ((mouse->position().toPoint() - m_pressPoint).manhattanLength() >=
                QApplication::startDragDistance() &&
            !SelectedRecordRows().empty()) {
            // Reset before the drag runs, since the button release then goes to the drag and may
            // never reach this filter.
            m_pressed = false;
            return StartDrag();
        }
    }
    return false;
}

bool CGroupedListPage::StartDrag() {
    const std::vector<uint32_t> records = m_form.RecordsOf(SelectedRecordRows());
    if (records.empty()) return false;
    // Four bytes per id: three records make 12 bytes.
    QByteArray bytes(static_cast<int>(records.size() * sizeof(uint32_t)), 0);
    std::memcpy(bytes.data(), records.data(), static_cast<size_t>(bytes.size()));
    auto* data = new QMimeData;
    data->setData(QLatin1String(kRecordsMime), bytes);
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, and Qt deletes the drag itself when it is over.
    drag->setMimeData(data);
    drag->setPixmap(QPixmap(ResourcePath("icon", m_texts.addRecordsIcon)).scaled(16, 16));
    drag->setHotSpot(QPoint(7, 7));
    drag->exec(Qt::CopyAction);
    // Also clears the highlight after a drag that was cancelled or dropped elsewhere.
    EndDrag();
    return true;
}

bool CGroupedListPage::FilterGroupViewport(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Other kinds of data are left to the list's own handling.
            if (!drag->mimeData()->hasFormat(QLatin1String(kRecordsMime))) return false;
            DragOver(drag->position().toPoint());
            // Accepted wherever it is, also where no group row is (below the rows): refused
            // there, Qt would send no further move and no drop. The drop decides.
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            EndDrag();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QByteArray bytes = drop->mimeData()->data(QLatin1String(kRecordsMime));
            // Whole ids only: 14 bytes give three ids and the last two bytes are ignored.
            std::vector<uint32_t> records(static_cast<size_t>(bytes.size()) / sizeof(uint32_t));
            std::memcpy(records.data(), bytes.constData(), records.size() * sizeof(uint32_t));
            if (DropRecords(drop->position().toPoint(), records))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            return false;
    }
}

void CGroupedListPage::DragOver(QPoint viewportPoint) {
    const int row = m_groupList->HitTestCell(viewportPoint, nullptr);
    // A row whose group is 0 is no target, just like a point outside the rows.
    if (row < 0 || row >= static_cast<int>(m_groups.size()) ||
        m_groups[static_cast<size_t>(row)].group == 0) {
        m_dropRow = -1;
        m_dropMark->hide();
        return;
    }
    m_dropRow = row;
    QRect area = m_groupList->visualRect(m_groupModel->index(row, 0));
    // The rectangle covers only the first cell, so it is widened to the whole row. The right edge
    // of a QRect is inclusive: a viewport 200 wide ends at 199.
    area.setLeft(0);
    area.setRight(m_groupList->viewport()->width() - 1);
    m_dropMark->setGeometry(area);
    m_dropMark->show();
}

bool CGroupedListPage::DropRecords(QPoint viewportPoint, const std::vector<uint32_t>& records) {
    // The target is worked out again at the drop point, by the same rule as the highlight.
    DragOver(viewportPoint);
    // Copied before EndDrag sets m_dropRow back to -1.
    const int row = m_dropRow;
    EndDrag();
    if (row < 0) return false;
    m_form.Drop(m_groups[static_cast<size_t>(row)].group, records);
    return true;
}

void CGroupedListPage::EndDrag() {
    m_dropRow = -1;
    if (m_dropMark) m_dropMark->hide();
    update();
}
