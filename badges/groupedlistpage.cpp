#include "badges/groupedlistpage.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRubberBand>
#include <cstring>

#include "badges/groupedlistmodels.h"
#include "controls/dialogart.h"
#include "controls/iconbutton.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "controls/setparamsdlg.h"
#include "controls/transparentctrls.h"
#include "core/texts.h"

using namespace Badges::Lists;

namespace {

constexpr int kWaitThreshold = 500;
constexpr COLORREF kCountColor = 0x75D2FA;
constexpr int IDS_ADD_GROUP_NAME = 62574;
constexpr int IDS_EDIT_GROUP_NAME = 62585;
constexpr int IDS_NAME_PROMPT = 152;
constexpr int IDS_SORTING = 62576;
constexpr int IDS_SEARCH_ITEM = 62565;
constexpr int IDS_SEARCH = 62566;
constexpr int IDS_FIND_ITEM = 62523;
const QRect kGroupRect(14, 14, 210, 404);
const QRect kRecordRect(234, 14, 552, 404);

}  // namespace

CGroupedListPage::CGroupedListPage(const PageContext& context, ListKind kind, SortState& sort,
                                   const PageTexts& texts, QWidget* parent)
    : CPropertyPage(parent),
      m_context(context),
      m_texts(texts),
      m_form(context.store, std::move(kind), sort) {
    sort.groupSign = 1;
}

CGroupedListPage::~CGroupedListPage() = default;

bool CGroupedListPage::OnInitDialog() {
    CreateLists();
    CreateButtons();
    CreateFind();
    m_contextRow = -1;
    LoadGroups();
    return true;
}

void CGroupedListPage::CreateLists() {
    m_groupModel = new CGroupListModel(*this, QStringList{ResText(m_texts.groupHeader)});
    QStringList headers;
    for (const int id : m_texts.recordHeaders) headers << ResText(id);
    m_recordModel = new CRecordListModel(*this, headers);
    m_groupList = new CTransparentListCtrl(this);
    m_recordList = new CTransparentListCtrl(this);
    const struct {
        CTransparentListCtrl* list;
        QAbstractItemModel* model;
        const char* name;
        int textId;
        QRect rect;
        int rowHeight;
    } lists[] = {{m_groupList, m_groupModel, "groupList", m_texts.groupListName, kGroupRect, 40},
                 {m_recordList, m_recordModel, "recordList", m_texts.recordListName, kRecordRect, 20}};
    for (const auto& l : lists) {
        l.list->setObjectName(QLatin1String(l.name));
        l.list->setAccessibleName(ResText(l.textId));
        l.list->setModel(l.model);
        l.list->setGeometry(l.rect);
        l.list->SetRowHeight(l.rowHeight);
        l.list->SetCheckBoxes(m_choosing);
        l.list->SetTransparent(!m_choosing);
        if (!m_choosing) l.list->SetBackgroundColor(kNoFillColor);
    }
    m_groupList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupList->SetNotifyParent(true, this);
    m_groupList->setColumnWidth(0, kGroupRect.width() - 2 * m_groupList->frameWidth());
    m_groupList->viewport()->setAcceptDrops(true);
    m_groupList->viewport()->installEventFilter(this);
    m_recordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_recordList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_recordList->viewport()->installEventFilter(this);
    const int w = (kRecordRect.width() - 2 * m_recordList->frameWidth()) / 4;
    const int widths[] = {w - 10, w - 30, w + 40, w};
    for (int column = 0; column < 4; ++column) m_recordList->setColumnWidth(column, widths[column]);
    m_recordList->horizontalHeader()->setSortIndicatorShown(true);
    m_dropMark = new QRubberBand(QRubberBand::Rectangle, m_groupList->viewport());
    connect(m_groupList, &CTransparentListCtrl::TListItemChanged, this,
            &CGroupedListPage::OnGroupItemChanged);
    connect(m_groupList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CGroupedListPage::OnGroupColumnClick);
    connect(m_recordList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CGroupedListPage::OnRecordColumnClick);
    connect(m_groupList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == 0) OnRenameGroup(index.row());
    });
    connect(m_recordList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        m_contextRow = index.row();
        OnRecordParameters();
    });
    connect(m_groupList, &CTransparentListCtrl::ListKeyDown, this, [this](int key) {
        if (key == Qt::Key_Delete) OnDeleteGroup();
    });
    connect(m_recordList, &CTransparentListCtrl::ListKeyDown, this, [this](int key) {
        if (key == Qt::Key_Delete) OnDeleteRecords();
    });
    connect(m_recordList, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const int row = m_recordList->HitTestCell(point, nullptr);
        if (row < 0) return;
        QMenu* menu = BuildContextMenu(row);
        menu->exec(m_recordList->viewport()->mapToGlobal(point));
        delete menu;
    });
}

void CGroupedListPage::CreateButtons() {
    const QString icons[] = {DialogArtPath(10165), DialogArtPath(10136),
                             ResourcePath("icon", m_texts.addRecordsIcon),
                             ResourcePath("icon", m_texts.deleteRecordsIcon)};
    void (CGroupedListPage::*commands[])() = {&CGroupedListPage::OnNewGroup, &CGroupedListPage::OnDeleteGroup,
                                              &CGroupedListPage::OnAddRecords,
                                              &CGroupedListPage::OnDeleteRecords};
    const char* names[] = {"newGroup", "deleteGroup", "addRecords", "deleteRecords"};
    const int lefts[] = {14, 70, 234, 290};
    for (int i = 0; i < 4; ++i) {
        auto* button = new CIconButton(this);
        button->setObjectName(QLatin1String(names[i]));
        button->Create(QImage(icons[i]), QRect(lefts[i], 428, 48, 48), this, 0);
        button->SetIconSize(QSize(32, 32));
        button->SetTextColor(0xFF0000);
        button->SetSecondFaceColor(0xFF0000);
        button->SetTooltipText(m_texts.buttonTips[i]);
        // The icon button takes no keys of its own: Enter and Space on it press it.
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        connect(button, &CIconButton::clicked, this, commands[i]);
        m_buttons.push_back(button);
    }
    m_count = new CTranparentStatic(QString(), this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->SetTextColor(kCountColor);
    m_count->setGeometry(14, 490, 330, 24);
}

void CGroupedListPage::CreateFind() {
    auto* frame = new CTGroupBox(ResText(IDS_FIND_ITEM), this);
    frame->setGeometry(400, 424, 386, 96);
    m_findEdit = new QLineEdit(frame);
    m_findEdit->setObjectName(QStringLiteral("findText"));
    m_findEdit->setAccessibleName(ResText(IDS_FIND_ITEM));
    m_findEdit->setValidator(new CCp1252Validator(m_findEdit));
    m_findEdit->setGeometry(12, 26, 200, 26);
    m_findEdit->installEventFilter(this);
    m_findField = new QComboBox(frame);
    m_findField->setObjectName(QStringLiteral("findField"));
    for (const int id : m_texts.findFields) m_findField->addItem(ResText(id));
    m_findField->setAccessibleName(m_findField->itemText(0) + " / " + m_findField->itemText(1));
    m_findField->setGeometry(12, 58, 200, 26);
    m_findButton = new QPushButton(ResText(IDS_SEARCH), frame);
    m_findButton->setObjectName(QStringLiteral("find"));
    m_findButton->setToolTip(ResText(IDS_SEARCH_ITEM));
    m_findButton->setAccessibleName(ResText(IDS_SEARCH));
    m_findButton->setAutoDefault(false);
    m_findButton->setGeometry(226, 26, 140, 58);
    connect(m_findButton, &QPushButton::clicked, this, &CGroupedListPage::OnFind);
}

bool CGroupedListPage::OnSetActive() {
    if (!m_choosing) FillGroupRows(m_current);
    LoadRecords();
    return true;
}

// ---- groups

void CGroupedListPage::LoadGroups() {
    FillGroupRows(0);
    SelectGroupRow(0);
    m_form.Sort().direction = kAscending;
    m_reporting = true;
}

void CGroupedListPage::FillGroupRows(uint32_t select) {
    const bool reporting = std::exchange(m_reporting, false);
    m_groupList->clearSelection();
    m_groups = m_form.ReadGroups();
    m_groupModel->SetItemCount(0);
    m_groupModel->SetItemCount(static_cast<int>(m_groups.size()));
    SortGroupRows(0, false);
    for (size_t row = 0; row < m_groups.size(); ++row)
        if (select != 0 && m_groups[row].group == select) {
            m_groupList->setCurrentIndex(m_groupModel->index(static_cast<int>(row), 0));
            break;
        }
    m_reporting = reporting;
}

void CGroupedListPage::SelectGroupRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_groups.size())) return;
    const bool reporting = std::exchange(m_reporting, false);
    m_groupList->setCurrentIndex(m_groupModel->index(row, 0));
    m_current = m_groups[static_cast<size_t>(row)].group;
    m_reporting = reporting;
}

void CGroupedListPage::SortGroupRows(int column, bool toggle) {
    const int selected = m_groupList->SelectedRow();
    const uint32_t keep = selected >= 0 && selected < static_cast<int>(m_groups.size())
                              ? m_groups[static_cast<size_t>(selected)].group
                              : 0;
    m_form.SortGroups(m_groups, column, toggle);
    m_groupModel->RowsChanged(0, static_cast<int>(m_groups.size()) - 1);
    for (size_t row = 0; keep != 0 && row < m_groups.size(); ++row)
        if (m_groups[row].group == keep) {
            const bool reporting = std::exchange(m_reporting, false);
            m_groupList->setCurrentIndex(m_groupModel->index(static_cast<int>(row), 0));
            m_reporting = reporting;
        }
}

void CGroupedListPage::OnGroupColumnClick(int column) {
    SortGroupRows(column, true);
}

void CGroupedListPage::OnGroupItemChanged(int row, bool selected) {
    if (!m_reporting || !selected || row < 0 || row >= static_cast<int>(m_groups.size())) return;
    m_current = m_groups[static_cast<size_t>(row)].group;
    if (m_form.IsListedGroup(m_current)) LoadRecords();
}

void CGroupedListPage::OnNewGroup() {
    CSetParamsDlg dialog(m_context.prompter, this);
    dialog.SetCaption(ResText(IDS_ADD_GROUP_NAME));
    dialog.SetPrompt(ResText(IDS_NAME_PROMPT));
    std::string name, stored;
    if (dialog.exec() != QDialog::Accepted || !FromQ(dialog.GetValue(), name)) return;
    const uint32_t group = m_form.NewGroup(name, stored);
    if (group == 0) return;
    m_groups.push_back(GroupRow{group, stored});
    m_groupModel->SetItemCount(static_cast<int>(m_groups.size()));
    SortRecords(false);
    SortGroupRows(0, false);
}

void CGroupedListPage::OnRenameGroup(int row) {
    if (row <= 0 || row >= static_cast<int>(m_groups.size())) return;
    GroupRow& group = m_groups[static_cast<size_t>(row)];
    CSetParamsDlg dialog(m_context.prompter, this);
    dialog.SetCaption(ResText(IDS_EDIT_GROUP_NAME));
    dialog.SetPrompt(ResText(IDS_NAME_PROMPT));
    dialog.SetValue(ToQ(group.name));
    std::string name;
    if (dialog.exec() != QDialog::Accepted || !FromQ(dialog.GetValue(), name)) return;
    const std::string stored = m_form.RenameGroup(group.group, name);
    if (stored.empty()) return;
    group.name = stored;
    m_groupModel->RowsChanged(row, row);
}

void CGroupedListPage::OnDeleteGroup() {
    const int row = m_groupList->SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_groups.size())) return;
    if (!m_form.DeleteGroup(m_groups[static_cast<size_t>(row)].group)) return;
    const bool reporting = std::exchange(m_reporting, false);
    m_groups.erase(m_groups.begin() + row);
    m_groupModel->SetItemCount(0);
    m_groupModel->SetItemCount(static_cast<int>(m_groups.size()));
    m_reporting = reporting;
    SelectGroupRow(0);
    m_form.Sort().direction = kAscending;
    LoadRecords();
    SortGroupRows(0, false);
}

// ---- records

void CGroupedListPage::LoadRecords() {
    m_recordList->clearSelection();
    m_form.LoadMembers(m_current);
    EntriesChanged();
    SortRecords(true);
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
    m_count->setText(ToQ(FormatResourceString(textId, {std::to_string(m_form.Entries().Size())})));
}

void CGroupedListPage::SortRecords(bool withWait) {
    const bool wait = withWait && m_form.Entries().Size() > kWaitThreshold;
    if (wait) {
        m_count->setText(ResText(IDS_SORTING));
        m_count->repaint();
    }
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
    if (column != 0 && column != 1) {
        UpdateSortHeader();
        return;
    }
    SortState& sort = m_form.Sort();
    sort.column = column;
    sort.direction = sort.direction == kAscending ? kDescending : kAscending;
    SortRecords(true);
    m_recordList->RedrawItem(-1);
}

void CGroupedListPage::OnFind() {
    std::string text;
    const int field = m_findField->currentIndex();
    if (field < 0 || !FromQ(m_findEdit->text(), text) || text.empty()) return;
    const int row = m_form.Find(text, field);
    if (row < 0) {
        m_findEdit->setFocus();
        Controls::Refuse(m_context.prompter, GetResourceString(m_texts.failFind[field == 1 ? 1 : 0]));
        return;
    }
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
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CGroupedListPage::OnDeleteRecords() {
    const std::vector<int> rows = SelectedRecordRows();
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
    m_contextRow = -1;
}

void CGroupedListPage::OnAddToGroup(uint32_t group) {
    m_form.AddToGroup(group, m_form.RecordsOf(SelectedRecordRows()));
}

void CGroupedListPage::SelectAllRecords() {
    m_recordList->selectAll();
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
        if (group.group == all || group.group == m_current) continue;
        QAction* action = add->addAction(ToQ(group.name));
        action->setData(QVariant::fromValue(group.group));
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
        auto* button = qobject_cast<CIconButton*>(watched);
        if (button && button->isEnabled() && (enter || key == Qt::Key_Space)) {
            button->click();
            return true;
        }
        if (watched == m_findEdit && enter) {
            OnFind();
            // In selection mode the key stops here, so the container's OK does not close.
            return m_choosing;
        }
    }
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
        if ((mouse->position().toPoint() - m_pressPoint).manhattanLength() >=
                QApplication::startDragDistance() &&
            !SelectedRecordRows().empty()) {
            m_pressed = false;
            return StartDrag();
        }
    }
    return false;
}

bool CGroupedListPage::StartDrag() {
    const std::vector<uint32_t> records = m_form.RecordsOf(SelectedRecordRows());
    if (records.empty()) return false;
    QByteArray bytes(static_cast<int>(records.size() * sizeof(uint32_t)), 0);
    std::memcpy(bytes.data(), records.data(), static_cast<size_t>(bytes.size()));
    auto* data = new QMimeData;
    data->setData(QLatin1String(kRecordsMime), bytes);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap(ResourcePath("icon", m_texts.addRecordsIcon)).scaled(16, 16));
    drag->setHotSpot(QPoint(7, 7));
    drag->exec(Qt::CopyAction);
    EndDrag();
    return true;
}

bool CGroupedListPage::FilterGroupViewport(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasFormat(QLatin1String(kRecordsMime))) return false;
            DragOver(drag->position().toPoint());
            if (m_dropRow >= 0)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::DragLeave:
            EndDrag();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QByteArray bytes = drop->mimeData()->data(QLatin1String(kRecordsMime));
            std::vector<uint32_t> records(static_cast<size_t>(bytes.size()) / sizeof(uint32_t));
            std::memcpy(records.data(), bytes.constData(), records.size() * sizeof(uint32_t));
            DropRecords(drop->position().toPoint(), records);
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
    }
}

void CGroupedListPage::DragOver(QPoint viewportPoint) {
    const int row = m_groupList->HitTestCell(viewportPoint, nullptr);
    if (row < 0 || row >= static_cast<int>(m_groups.size()) ||
        m_groups[static_cast<size_t>(row)].group == 0) {
        m_dropRow = -1;
        m_dropMark->hide();
        return;
    }
    m_dropRow = row;
    QRect area = m_groupList->visualRect(m_groupModel->index(row, 0));
    area.setLeft(0);
    area.setRight(m_groupList->viewport()->width() - 1);
    m_dropMark->setGeometry(area);
    m_dropMark->show();
}

void CGroupedListPage::DropRecords(QPoint viewportPoint, const std::vector<uint32_t>& records) {
    DragOver(viewportPoint);
    const int row = m_dropRow;
    EndDrag();
    if (row >= 0) m_form.Drop(m_groups[static_cast<size_t>(row)].group, records);
}

void CGroupedListPage::EndDrag() {
    m_dropRow = -1;
    if (m_dropMark) m_dropMark->hide();
    update();
}
