#pragma once
// The widgets of a page of groups and their records (badges, pagers): the group list on the
// left (its all-group first), the records of the chosen group on the right as an item model
// over record ids, the four group and record buttons, the find controls and the count text;
// the context menu, dragging records onto a group, and the Delete and Ctrl+A keys. The form of
// badges_core holds the logic; a derived page gives the cell texts and its own commands.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

#include "badges/groupedlistform.h"
#include "badges/selection.h"
#include "controls/pagecontext.h"
#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"
#include "controls/transparentlist.h"

class CGroupListModel;
class CIconButton;
class CRecordListModel;
class CTranparentStatic;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRubberBand;

namespace Badges::Lists {

// The texts and icons a derived page gives the shared widgets (string ids).
struct PageTexts {
    int columnCount;  // of the record list: 4 badges, 2 pagers
    int recordHeaders[4];
    // Column widths: the list's inner width divided by widthDivisor, plus the adjustment.
    int widthDivisor;
    int widthAdjust[4];
    int groupHeader;
    int findFields[2];  // the find field's entries (name, RFID or ID)
    int failFind[2];    // not found by field 0 and by field 1
    int countLoaded;    // after loading a group
    int countSorted;    // after a sort of more than 500 entries
    int countDeleted;   // after deleting records
    int countChanged;   // after removing from a group, and at a tick after a heard record
    int buttonTips[4];  // new group, delete group, add records, delete records
    unsigned addRecordsIcon;
    unsigned deleteRecordsIcon;
    const char* parametersItem;  // the context menu's last entry ("Badge Parameters")
    int groupListName;           // accessible names
    int recordListName;
};

}  // namespace Badges::Lists

class CGroupedListPage : public CPropertyPage, public ITransparentListParent, public IChooserPage {
    Q_OBJECT
public:
    // The MIME type of dragged records: their ids, 4 bytes each in host order.
    static constexpr char kRecordsMime[] = "application/x-corvel-record-ids";

    CGroupedListPage(const PageContext& context, Badges::Lists::ListKind kind,
                     const Badges::Lists::PageTexts& texts, QWidget* parent = nullptr);
    ~CGroupedListPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnTListItemChanging(CTransparentListCtrl*, int, int) override { return 0; }

    // Selection mode and the chosen ids (set before the window is made; read after OK).
    void SetChoosing(bool choosing) override { m_choosing = choosing; }
    void SetChosen(const std::vector<uint32_t>& ids) override { m_selection.SetList(ids); }
    std::vector<uint32_t> GetChosen() const override { return m_selection.List(); }
    bool InSelectionMode() const { return m_choosing; }
    const Badges::Lists::CSelection& Selection() const { return m_selection; }
    // The check-box clicks of selection mode (the lists' TListClick).
    void OnGroupCheckClick(int row);
    void OnRecordCheckClick(int row);

    Badges::Lists::CGroupedListForm& Form() { return m_form; }
    const Badges::Lists::CGroupedListForm& Form() const { return m_form; }
    uint32_t CurrentGroup() const { return m_current; }
    const std::vector<Badges::Lists::GroupRow>& Groups() const { return m_groups; }
    CTransparentListCtrl* GroupList() const { return m_groupList; }
    CTransparentListCtrl* RecordList() const { return m_recordList; }
    CIconButton* NewGroupButton() const { return m_newGroupButton; }
    CIconButton* DeleteGroupButton() const { return m_deleteGroupButton; }
    CIconButton* AddRecordsButton() const { return m_addRecordsButton; }
    CIconButton* DeleteRecordsButton() const { return m_deleteRecordsButton; }
    QLineEdit* FindEdit() const { return m_findEdit; }
    QComboBox* FindField() const { return m_findField; }
    QPushButton* FindButton() const { return m_findButton; }
    CTranparentStatic* CountText() const { return m_count; }
    // The group row carrying the drop highlight (-1: none).
    int DropRow() const { return m_dropRow; }
    // Selected rows of the record list, ascending.
    std::vector<int> SelectedRecordRows() const;

    // Empties both lists (the program is closing).
    void ClearLists();

    // ---- groups
    void LoadGroups();
    void SelectGroupRow(int row);
    void OnGroupColumnClick(int column);
    void OnNewGroup();
    void OnRenameGroup(int row);
    void OnDeleteGroup();
    // Asks whether to go on when rules or actions use the records; true when none does or Yes.
    bool ConfirmDelete(const std::vector<uint32_t>& records, int caption);

    // ---- records
    void LoadRecords();
    void OnRecordColumnClick(int column);
    void OnFind();
    void OnDeleteRecords();
    void OnRemoveFromGroup();
    void OnAddToGroup(uint32_t group);
    // The context menu of a record row (the row becomes the context row); the caller owns it.
    QMenu* BuildContextMenu(int row);
    // The record's context menu, opened at the point of the record list's viewport. Shift+F10 on
    // the record list opens it for the current row, below its first cell (a keyboard without
    // a Menu key).
    void OpenRecordMenu(int row, const QPoint& point);
    int ContextRow() const { return m_contextRow; }
    // Dragging: the highlight follows the group row under a point of the group list's
    // viewport; the drop adds the records to that row's group (false: no group row there).
    void DragOver(QPoint viewportPoint);
    bool DropRecords(QPoint viewportPoint, const std::vector<uint32_t>& records);
    void EndDrag();

protected:
    // What a derived page adds.
    virtual QString CellText(uint32_t record, int column) const = 0;
    virtual void OnAddRecords() = 0;
    virtual void OnRecordParameters() = 0;
    // The record list changed its entries (rows added, removed or moved): the model is told.
    void EntriesChanged();
    // The rows' cells are read again when drawn.
    void RowsChanged(int first, int last);
    void ShowCount(int textId);
    // Sorts the entries in the current column and direction (with the wait text above 500).
    void SortRecords(bool withWait);
    bool eventFilter(QObject* watched, QEvent* event) override;

    PageContext m_context;
    Badges::Lists::PageTexts m_texts;
    CRecordListModel* m_recordModel = nullptr;
    int m_contextRow = -1;

private:
    friend class CRecordListModel;
    friend class CGroupListModel;
    void CreateLists();
    void ConnectLists();
    void CreateButtons();
    void CreateFind();
    void FillGroupRows(uint32_t select);
    void SortGroupRows(int column, bool toggle);
    void UpdateSortHeader();
    void OnGroupItemChanged(int row, bool selected);
    bool StartDrag();
    bool FilterRecordViewport(QEvent* event);
    bool FilterGroupViewport(QEvent* event);

    // The record list's sort column and direction and the group order: the page's own, so a
    // chooser's sorting leaves the sheet's page as it was.
    Badges::Lists::SortState m_sort;
    Badges::Lists::CGroupedListForm m_form;
    Badges::Lists::CSelection m_selection;
    std::vector<Badges::Lists::GroupRow> m_groups;
    bool m_choosing = false;
    uint32_t m_current = 0;
    bool m_reporting = false;  // the group list reports selection changes
    CTransparentListCtrl* m_groupList = nullptr;
    CTransparentListCtrl* m_recordList = nullptr;
    CGroupListModel* m_groupModel = nullptr;
    CIconButton* m_newGroupButton = nullptr;
    CIconButton* m_deleteGroupButton = nullptr;
    CIconButton* m_addRecordsButton = nullptr;
    CIconButton* m_deleteRecordsButton = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QComboBox* m_findField = nullptr;
    QPushButton* m_findButton = nullptr;
    CTranparentStatic* m_count = nullptr;
    QRubberBand* m_dropMark = nullptr;
    int m_dropRow = -1;
    QPoint m_pressPoint;
    bool m_pressed = false;
};
