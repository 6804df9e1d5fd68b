#include "badges/groupedlistpage.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRubberBand>
#include <cstring>

#include "badges/badgestext.h"
#include "badges/groupedlistmodels.h"
#include "controls/dialogart.h"
#include "controls/iconbutton.h"
#include "controls/iconbuttonspec.h"
#include "controls/prompter.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "controls/setparamsdlg.h"
#include "controls/transparentctrls.h"
#include "core/texts.h"

using namespace Badges::Lists;

namespace {

constexpr COLORREF kCountColor = 0x75D2FA;
const QRect kGroupRect(14, 14, 210, 404);
const QRect kRecordRect(234, 14, 552, 404);

}  // namespace

CGroupedListPage::CGroupedListPage(const PageContext& context, ListKind kind, const PageTexts& texts,
                                   QWidget* parent)
    : CPropertyPage(parent),
      m_context(context),
      m_texts(texts),
      m_form(context.store, std::move(kind), m_sort),
      m_selection(context.store) {}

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
    for (int column = 0; column < m_texts.columnCount; ++column)
        headers << ResText(m_texts.recordHeaders[column]);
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
    const int w = (kRecordRect.width() - 2 * m_recordList->frameWidth()) / m_texts.widthDivisor;
    for (int column = 0; column < m_texts.columnCount; ++column)
        m_recordList->setColumnWidth(column, w + m_texts.widthAdjust[column]);
    m_recordList->horizontalHeader()->setSortIndicatorShown(true);
    m_dropMark = new QRubberBand(QRubberBand::Rectangle, m_groupList->viewport());
    ConnectLists();
}

void CGroupedListPage::ConnectLists() {
    connect(m_groupList, &CTransparentListCtrl::TListClick, this, &CGroupedListPage::OnGroupCheckClick);
    connect(m_recordList, &CTransparentListCtrl::TListClick, this, &CGroupedListPage::OnRecordCheckClick);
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
        OpenRecordMenu(m_recordList->HitTestCell(point, nullptr), point);
    });
    m_recordList->installEventFilter(this);
}

void CGroupedListPage::OpenRecordMenu(int row, const QPoint& point) {
    if (row < 0) return;
    QMenu* menu = BuildContextMenu(row);
    menu->exec(m_recordList->viewport()->mapToGlobal(point));
    delete menu;
}

// The group and record buttons: 32-pixel icons, red edges; Tab reaches them, Enter and Space
// press them, and each is named by its tip.
void CGroupedListPage::CreateButtons() {
    struct Button {
        CIconButton* CGroupedListPage::*member;
        QString picture;
        int left;
        const char* name;
        int tip;
        void (CGroupedListPage::*command)();
    };
    const Button buttons[] = {
        {&CGroupedListPage::m_newGroupButton, DialogArtPath(kDialogAddIcon), 14, "newGroup",
         m_texts.buttonTips[0], &CGroupedListPage::OnNewGroup},
        {&CGroupedListPage::m_deleteGroupButton, DialogArtPath(kDialogDeleteIcon), 70, "deleteGroup",
         m_texts.buttonTips[1], &CGroupedListPage::OnDeleteGroup},
        {&CGroupedListPage::m_addRecordsButton, ResourcePath("icon", m_texts.addRecordsIcon), 234,
         "addRecords", m_texts.buttonTips[2], &CGroupedListPage::OnAddRecords},
        {&CGroupedListPage::m_deleteRecordsButton, ResourcePath("icon", m_texts.deleteRecordsIcon), 290,
         "deleteRecords", m_texts.buttonTips[3], &CGroupedListPage::OnDeleteRecords}};
    Controls::IconButtonLook look;
    look.paint = [](CIconButton& button) {
        button.SetTextColor(0xFF0000);
        button.SetSecondFaceColor(0xFF0000);
    };
    look.clickOnKeys = true;
    for (const Button& b : buttons) {
        CIconButton* button = Controls::MakeIconButton(
            this, look, {b.picture, QRect(b.left, 428, 48, 48), 0, b.name, ResText(b.tip)});
        button->SetIconSize(QSize(32, 32));
        connect(button, &CIconButton::clicked, this, b.command);
        this->*b.member = button;
    }
    m_count = new CTranparentStatic(QString(), this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->SetTextColor(kCountColor);
    m_count->setGeometry(14, 490, 330, 24);
}

void CGroupedListPage::CreateFind() {
    auto* frame = new CTGroupBox(ResText(Badges::IDS_FIND_ITEM), this);
    frame->setGeometry(400, 424, 386, 96);
    m_findEdit = new QLineEdit(frame);
    m_findEdit->setObjectName(QStringLiteral("findText"));
    m_findEdit->setAccessibleName(ResText(Badges::IDS_FIND_ITEM));
    m_findEdit->setValidator(new CCp1252Validator(m_findEdit));
    m_findEdit->setGeometry(12, 26, 200, 26);
    m_findEdit->installEventFilter(this);
    m_findField = new QComboBox(frame);
    m_findField->setObjectName(QStringLiteral("findField"));
    for (const int id : m_texts.findFields) m_findField->addItem(ResText(id));
    m_findField->setAccessibleName(m_findField->itemText(0) + " / " + m_findField->itemText(1));
    // A screen reader names a combo box by its label; the frame has no room to show one.
    auto* fieldLabel = new QLabel(m_findField->accessibleName(), frame);
    fieldLabel->setBuddy(m_findField);
    fieldLabel->hide();
    m_findField->setGeometry(12, 58, 200, 26);
    m_findButton = new QPushButton(ResText(Badges::IDS_SEARCH), frame);
    m_findButton->setObjectName(QStringLiteral("find"));
    m_findButton->setToolTip(ResText(Badges::IDS_SEARCH_ITEM));
    m_findButton->setAccessibleName(ResText(Badges::IDS_SEARCH));
    m_findButton->setAutoDefault(false);
    m_findButton->setGeometry(226, 26, 140, 58);
    connect(m_findButton, &QPushButton::clicked, this, &CGroupedListPage::OnFind);
}

bool CGroupedListPage::OnSetActive() {
    if (!m_choosing) FillGroupRows(m_current);
    LoadRecords();
    return true;
}

void CGroupedListPage::ClearLists() {
    m_form.Entries().RemoveAll();
    if (!m_groupList) return;
    const bool reporting = std::exchange(m_reporting, false);
    m_groups.clear();
    m_groupModel->SetItemCount(0);
    EntriesChanged();
    m_reporting = reporting;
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
    for (GroupRow& row : m_groups) row.flag = m_choosing && m_selection.Holds(row.group) ? 1 : 0;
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
    dialog.SetCaption(ResText(Badges::IDS_ADD_GROUP_NAME));
    dialog.SetPrompt(ResText(Badges::IDS_NAME_PROMPT));
    std::string name, stored;
    if (dialog.exec() != QDialog::Accepted || !FromQ(dialog.GetValue(), name)) return;
    const uint32_t group = m_form.NewGroup(name, stored);
    if (group == 0) return;
    m_groups.push_back(GroupRow{group, stored, m_choosing && m_selection.Holds(group) ? 1u : 0u});
    m_groupModel->SetItemCount(static_cast<int>(m_groups.size()));
    SortRecords(false);
    SortGroupRows(0, false);
}

void CGroupedListPage::OnRenameGroup(int row) {
    if (row <= 0 || row >= static_cast<int>(m_groups.size())) return;
    GroupRow& group = m_groups[static_cast<size_t>(row)];
    CSetParamsDlg dialog(m_context.prompter, this);
    dialog.SetCaption(ResText(Badges::IDS_EDIT_GROUP_NAME));
    dialog.SetPrompt(ResText(Badges::IDS_NAME_PROMPT));
    dialog.SetValue(ToQ(group.name));
    std::string name;
    if (dialog.exec() != QDialog::Accepted || !StoredOrEdited(dialog.GetValue(), group.name, name)) return;
    if (name == group.name) return;  // unchanged: a name longer than the field shows stays whole
    const std::string stored = m_form.RenameGroup(group.group, name);
    if (stored.empty()) return;
    group.name = stored;
    m_groupModel->RowsChanged(row, row);
}

bool CGroupedListPage::ConfirmDelete(const std::vector<uint32_t>& records, int caption) {
    const std::string question = m_form.DeleteQuestion(records);
    return question.empty() || Controls::Confirm(m_context.prompter, question, GetResourceString(caption));
}

void CGroupedListPage::OnDeleteGroup() {
    const int row = m_groupList->SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_groups.size())) return;
    const uint32_t group = m_groups[static_cast<size_t>(row)].group;
    if (row == 0 || !ConfirmDelete({group}, m_texts.buttonTips[1])) return;
    if (!m_form.DeleteGroup(group)) return;
    const bool reporting = std::exchange(m_reporting, false);
    m_groups.erase(m_groups.begin() + row);
    m_groupModel->SetItemCount(0);
    m_groupModel->SetItemCount(static_cast<int>(m_groups.size()));
    m_reporting = reporting;
    SelectGroupRow(0);
    m_form.Sort().direction = kAscending;
    LoadRecords();
    SortGroupRows(0, false);
    if (m_choosing) window()->update();
}
