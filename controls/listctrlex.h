#pragma once
// The editable grid that every configuration table is built on: a table whose rows are only
// ever appended, which paints every cell itself (through the table's DrawCell), keeps per-row
// flags (checked, marked) whose changes the parent may refuse, limits its row count, shows per-cell tool tips
// and a hint while it is empty, keeps its column widths, and opens the in-cell editors (single-choice list,
// check list, name edit) over a cell. The child controls of the cells (pickers, buttons) are made by the
// tables in CreateRowControls and handed to the grid with SetCellWidget; the grid places them in their cells,
// shows only those of the rows in view, moves them up with their rows when a row is deleted and tells their
// reports the row they sit in at that moment.
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CCheckComboBox;
class CInPlaceList;
class CLSDateTimeCtrl;
class CLSEdit;
class CListCtrlEx;
namespace Controls {
class IShellPrompter;
}

// A cell rectangle in the grid's viewport as the tables compute with it: right and bottom are
// the first pixel outside the cell.
struct CCellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
};

// What an in-cell edit reports when it ends (the end-of-label-edit notification).
struct CCellEditEnd {
    int row = -1;                     // the row the editor sits in when it reports
    int column = -1;                  // its column; for the name edit the grid's edit column
    std::optional<QString> text;      // none when the edit was cancelled
    int itemData = -1;                // the chosen entry's item data of a single-choice list
    std::vector<uint32_t> ids;        // a check list's record ids of the checked items, in list order
    int key = 0;                      // the Qt key that ended a picker's edit, 0 otherwise
    const QWidget* editor = nullptr;  // the editor that reports
};

// The questions a grid asks its parent before a change; the parent answers.
class IListCtrlExHost {
public:
    virtual ~IListCtrlExHost() = default;
    // Before the flag bits of a row are set or cleared: false refuses the change.
    virtual bool OnRowFlagsChanging(CListCtrlEx& grid, int row, uint32_t bits, bool set) {
        (void)grid, (void)row, (void)bits, (void)set;
        return true;
    }
    // Before a row becomes selected and current: true refuses the change.
    virtual bool OnListItemChanging(CListCtrlEx& grid, int row) {
        (void)grid, (void)row;
        return false;
    }
};

class CListCtrlEx : public QTableWidget {
    Q_OBJECT
public:
    static constexpr uint32_t kChecked = 1;
    static constexpr uint32_t kMarked = 2;
    // The background colour that means "no fill" (COLORREF).
    static constexpr uint32_t kNoFill = 0x07FFFFFF;

    // The grid's message boxes go to the prompter.
    explicit CListCtrlEx(Controls::IShellPrompter& prompter, QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    // ---- Operations the tables override ----
    // Lays out the column widths for the current width.
    virtual void ResizeColumns() = 0;
    // A left press in a cell (after the grid's own mark and check handling). The row's selected
    // and focused states are still those from before the press.
    virtual void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) = 0;
    // Draws the table's own marks of a cell (after the grid has filled it and before its text).
    virtual void DrawCell(int row, int column, const CCellRect& cell, bool selected, QPainter& painter) = 0;
    virtual bool HasCellToolTip(int column) = 0;
    virtual void OnCellDoubleClick(int row, int column);
    virtual void ShowContextMenu(QWidget* window, int screenX, int screenY);
    // A press of a row's cell button; the answer is the button message's result.
    virtual int OnCellButton(int row, int column);
    virtual void UpdateRowButtons(int row);
    // The grid's own set-up (font, images, row height); tables call it first, then add their
    // columns, limits and child-id base.
    virtual void InitList();
    // Deletes the row with its flags and cell widgets; later rows move up. Tables that keep
    // typed values per row override it (and InsertItem) to keep them in step.
    virtual bool DeleteItem(int row);
    virtual CInPlaceList* ShowInPlaceList(int row, int column, const QStringList& choices,
                                          const std::vector<int>* itemData);
    // A check list over the cell: the names in the cell's text (split at ",") start checked.
    // ids, when not empty, gives the record id of each choice; exclusive lists the choices that
    // exclude the others ("any device", "by location").
    virtual CCheckComboBox* ShowInPlaceCheckList(int row, int column, const QStringList& choices,
                                                 const std::vector<uint32_t>& ids = {},
                                                 const std::vector<int>& exclusive = {});
    // Makes the row's child controls and hands them to SetCellWidget.
    virtual void CreateRowControls(int row) = 0;
    virtual void DestroyAllRowControls();
    // A row's selected or focused state changed.
    virtual void OnItemChanged(int row);
    // The row whose column 0 text equals the text, letter case ignored; -1 when none.
    virtual int FindItem(const QString& text);
    virtual int FindItemByData(uint32_t data);
    // Height for n rows: row height x n + the header's height + 6; the width stays.
    virtual void FitHeightToRows(int rows);
    // Repaints one row (its height grown by extra pixels), or every row for -1. With
    // visibleOnly the row is first scrolled into view.
    virtual void RedrawRow(int row, int extra = 0, bool visibleOnly = false);
    virtual bool SetRowFlags(int row, uint32_t bits, bool set);
    // Appends a row (rows are only ever appended: the index is the row count whatever the
    // caller passes). At the row limit the row is refused with message 146 and -1.
    virtual int InsertItem(int row, const QString& text);
    virtual bool DeleteAllItems();
    virtual bool SetCheck(int row, bool checked);
    virtual bool GetCheck(int row);
    // The text of a cell's tool tip (before "," become line breaks); none when empty. The RF
    // rule table shows the rule's message for column 0.
    virtual QString GetCellToolTipText(int row, int column);
    // ShowInPlaceList has written the initial choice into the cell.
    virtual void OnInPlaceListInitialChoice(int row, int column);

    // ---- Operations for the tables and pages ----
    void SetHost(IListCtrlExHost* host) { m_host = host; }
    void SetEmptyText(const QString& text);
    QString GetEmptyText() const { return m_emptyText; }
    void SetLoginUser(const std::string& name) { m_loginUser = name; }
    std::string GetLoginUser() const { return m_loginUser; }
    // Whether the login user is "Admin", letter case ignored.
    bool IsAdminUser() const;
    int GetItemCount() const { return rowCount(); }
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, uint32_t data);
    uint32_t GetItemData(int row) const;
    bool TestRowFlags(int row, uint32_t mask) const;
    // Whether a row other than skipRow has exactly this text in column 0.
    bool IsNameUsed(int skipRow, const QString& name) const;

    bool IsRowSelected(int row) const;
    bool IsRowFocused(int row) const;
    // Gives the row the selected and focused states (unless the host refuses).
    bool SelectAndFocusRow(int row);
    // The tables' editing press: a press within 15 pixels of the cell's top-right corner (its
    // marker) selects and focuses a row that was not focused and answers false; on a focused row
    // it answers whether the table's editors may open. Any other press answers false.
    bool MarkerPressEdits(int row, int x, int y, const CCellRect& cell);
    // Scrolls the row into view unless some of it shows already; false for no such row.
    bool EnsureRowVisible(int row);
    // The cell's rectangle in the viewport.
    CCellRect GetCellRect(int row, int column) const;
    // The row under a viewport point and its column; -1 when the point hits no cell.
    int HitTestCell(const QPoint& point, int& column) const;
    int GetContextRow() const { return m_contextRow; }

    // A child control of a cell (the grid takes it over): shown on its cell while the row is in
    // view and hidden otherwise, moved with its row, deleted with the row. Pickers (CLSDateTimeCtrl) and cell
    // buttons (CListEXIconButton) report through the grid with the row they sit in when they report.
    void SetCellWidget(int row, int column, QWidget* widget);
    QWidget* GetCellWidget(int row, int column) const;
    // The cell a child control sits in now; false when it is none of the grid's.
    bool FindCellOfWidget(const QWidget* widget, int& row, int& column) const;

    // The name edit: a table arms it and calls EditLabel; OnBeginLabelEdit decides and pins the
    // editor to the cell. Refused (nullptr) unless armed; the arming is used up either way.
    CLSEdit* EditLabel(int row);
    void ArmLabelEdit(bool armed) { m_labelEditArmed = armed; }
    bool IsLabelEditArmed() const { return m_labelEditArmed; }
    CLSEdit& GetLabelEditor() { return *m_labelEdit; }

    void SetRowHeight(int height);
    int GetRowHeight() const { return m_rowHeight; }
    // Background of unselected rows as COLORREF; kNoFill paints nothing.
    void SetBackgroundColour(uint32_t colour);
    // Paint the composed page background behind the rows instead of a colour.
    void SetParentBackground(bool on);
    // Adds a left-aligned column with its heading.
    void InsertColumn(int column, const QString& heading, int width = -1);
    // The in-place editor that is open, if any.
    QWidget* GetInPlaceEditor() const { return m_inPlaceEditor; }
    // Where the focus goes when a cell's editor or picker ends its edit: the nearest ancestor
    // that takes the focus (the grid).
    static void FocusOwnerOf(QWidget* editor);

signals:
    void listItemChanged(int row);
    void listKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // An in-cell editor, the name edit or a picker ended its edit.
    void endLabelEdit(const CCellEditEnd& edit);
    // A picker's value changed; it has selected its row.
    void cellTimeChanged(CLSDateTimeCtrl* picker, int row, int column);
    // Sent on by tables whose parents act on a row's button.
    void cellButtonClicked(int row, int column);

protected:
    // The label edit is about to begin in the row: decide, pin the editor to the cell, give it
    // its text; true allows the edit. The base refuses.
    virtual bool OnBeginLabelEdit(int row);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

    int m_maxRows = -1;
    bool m_checkBoxColumn = false;
    int m_editColumn = -1;
    int m_nextChildId = 0;
    QPixmap m_markerImage;       // the editable-cell marker, 8 x 8
    QPixmap m_checkImages[2];    // not checked, checked; 16 x 16
    uint32_t m_selectionColour;  // COLORREF
    uint32_t m_backgroundColour;
    bool m_parentBackground = false;
    int m_contextRow = 0;

private:
    friend class CListCtrlExDelegate;
    struct CellWidget {
        int column;
        QWidget* widget;
    };

    void NotifyItemChanged(int row);
    void PaintCell(QPainter& painter, int row, int column);
    void PaintBackground(QPainter& painter, const QRect& area);
    // Places the child controls of the rows in view and hides those of rows that left it.
    void PlaceCellWidgets();
    void ShowCellWidget(QWidget* widget, int row, int column);
    void ForgetCellWidget(QObject* widget);
    void ConnectCellWidget(QWidget* widget);
    void OnPickerChanged(CLSDateTimeCtrl* picker);
    void OnPickerEditEnded(CLSDateTimeCtrl* picker, int key, const QString& text);
    void ConnectCellButton(QWidget* widget);
    void SetCellButtonRow(QWidget* widget, int row, int column);
    void OnCellButtonPressed(QWidget* button);
    void OnLabelEditEnded(const std::optional<QString>& text);
    // Ends an open in-place editor (it reports for the row it was opened on).
    void CloseInPlaceEditor();
    // The editor rectangle of ShowInPlaceList; false when no editor may open there.
    bool InPlaceEditorRect(int row, int column, QRect& rect);
    void OpenInPlaceEditor(QWidget* editor, const QRect& rect, int column);
    void ShowRowLimitMessage();
    bool AskRowFlagsChanging(int row, uint32_t bits, bool set);
    IListCtrlExHost* Host() const;
    // Keyboard use of the current cell: its button, its picker, or its editor.
    bool ActivateCurrentCell();

    std::vector<uint32_t> m_rowFlags;
    std::vector<std::vector<CellWidget>> m_cellWidgets;  // index = row
    std::unordered_map<const QObject*, int> m_widgetRows;
    QWidget* m_outOfView = nullptr;  // hidden parent of the controls of rows out of view
    int m_placedFirst = 0;           // rows whose widgets are shown: [m_placedFirst, m_placedLast]
    int m_placedLast = -1;
    IListCtrlExHost* m_host = nullptr;
    QString m_emptyText;
    std::string m_loginUser;
    bool m_labelEditArmed = false;
    int m_labelEditRow = -1;
    CLSEdit* m_labelEdit = nullptr;
    QPointer<QWidget> m_inPlaceEditor;
    QPixmap m_background;  // the composed page background of the viewport
    QPoint m_backgroundOrigin;
    Controls::IShellPrompter& m_prompter;
    int m_rowHeight = 32;
    bool m_inMousePress = false;  // a table's OnCellClick runs for a press
};
