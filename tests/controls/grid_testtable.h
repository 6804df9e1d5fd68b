/*
 * Gives the grid tests a concrete grid of five columns and a parent whose answers are set by two
 * switches. The grid calls the overridden hooks: a click that MarkerPressEdits lets through starts
 * the name edit or a list, and when editing ends the handler connected in the constructor writes
 * the text back into the cell. InitList has to run before rows are added, because it creates the
 * columns in which the row controls are placed. What the grid reports is appended to public
 * vectors that the tests read; they grow until a test clears them.
 */
#pragma once
// A table built on the editable grid the way the configuration tables are: a check-box column
// whose name is edited in place, a column of time pickers, a check-list column, a single-choice
// column and a column of cell buttons. A press in a cell's marker square selects a row that is
// not focused and opens the cell's editor on a focused one. It records what reaches it.
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "controls/checkcombobox.h"
#include "controls/inplacelist.h"
#include "controls/listctrlex.h"
#include "controls/listexiconbutton.h"
#include "controls/lsdatetimectrl.h"
#include "controls/lsedit.h"

namespace gridtest {

// The values serve as column indexes 0 to 4, so their order must match the headings in InitList
// and the widths in ResizeColumns.
enum Column { kName, kTime, kDevices, kEvent, kButton };

inline const QStringList kDeviceChoices{"<Any Device>", "Dev1", "Dev2", "Dev3", "By Location"};
inline const QStringList kEventChoices{"Button1", "Button2", "Motion"};

class CTestTable : public CListCtrlEx {
public:
    CTestTable(Controls::IShellPrompter& prompter, QWidget* parent) : CListCtrlEx(prompter, parent) {
        setObjectName("testTable");
        setAccessibleName("Test table");
        // The edit is recorded before the cell is written, and also when it carries no text; in
        // that case the cell keeps what it had.
        connect(this, &CListCtrlEx::endLabelEdit, this, [this](const CCellEditEnd& edit) {
            ends.push_back(edit);
            // The name edit and the two lists write their text into the cell; pickers keep theirs.
            if (edit.text && edit.column != kTime) SetItemText(edit.row, edit.column, *edit.text);
            // Marks that no column is being edited; OnBeginLabelEdit sets the column again for the
            // next name edit.
            m_editColumn = -1;
        });
        // The picker's pointer is dropped; the row and column kept are those in the signal, which
        // lets a test see whether a moved picker reports its new row.
        connect(this, &CListCtrlEx::cellTimeChanged, this,
                [this](CLSDateTimeCtrl*, int row, int column) { timeChanges.emplace_back(row, column); });
    }

    void InitList() override {
        CListCtrlEx::InitList();
        m_checkBoxColumn = true;
        const char* headings[] = {"Name", "Time", "Devices", "Event", "Button"};
        for (int column = 0; column < 5; ++column) InsertColumn(column, headings[column]);
        // ResizeColumns goes by columnCount(), so it would set no width before the columns are
        // inserted.
        ResizeColumns();
    }
    void SetMaxRows(int rows) { m_maxRows = rows; }
    void ResizeColumns() override {
        // One width for each of the five columns, 610 in all, which fits the 640 pixels the dialog
        // gives the table.
        const int widths[] = {150, 100, 190, 110, 60};
        for (int column = 0; column < columnCount(); ++column) setColumnWidth(column, widths[column]);
    }
    void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) override {
        // These two columns hold widgets of their own, so a click on their cells opens no editor.
        if (column == kTime || column == kButton) return;
        if (!MarkerPressEdits(row, x, y, cell)) return;
        if (column == kName) {
            // The label edit is armed before it is started; OnBeginLabelEdit then places and fills
            // the editor.
            ArmLabelEdit(true);
            EditLabel(row);
        } else if (column == kDevices) {
            ShowInPlaceCheckList(row, column, deviceChoices, deviceIds, {0, 4});
        } else {
            ShowInPlaceList(row, column, kEventChoices, &eventCodes);
        }
    }
    void DrawCell(int, int column, const CCellRect& cell, bool, QPainter& painter) override {
        if (column == kName || column == kDevices || column == kEvent)
            painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
    }
    bool HasCellToolTip(int column) override { return column == kDevices; }
    void ShowContextMenu(QWidget*, int x, int y) override { menus.emplace_back(x, y); }
    int OnCellButton(int row, int column) override {
        buttons.emplace_back(row, column);
        return 1;
    }
    void CreateRowControls(int row) override {
        // The picker is told its row and column when built, the button is not. Both have the table
        // as parent, which owns them.
        SetCellWidget(row, kTime, new CLSDateTimeCtrl(row, kTime, CLSDateTimeCtrl::Kind::Time, this));
        auto* button = new CListEXIconButton(this);
        button->SetIcon(ButtonIcon());
        SetCellWidget(row, kButton, button);
    }
    bool OnBeginLabelEdit(int row) override {
        m_editColumn = kName;
        const CCellRect cell = GetCellRect(row, kName);
        // The editor leaves the 16 pixels of the check box free and reaches one pixel above the
        // cell. For a cell at left 0, top 32, 150 wide and 32 high it starts at (16, 31) and is
        // 134 by 33, so its right and bottom edges stay those of the cell.
        GetLabelEditor().SetPinnedRect(cell.left + 16, cell.top - 1, cell.Width() - 16, cell.Height() + 1);
        GetLabelEditor().setText(GetItemText(row, kName));
        return true;
    }

    int AddRow(const QString& name) {
        const int row = InsertItem(GetItemCount(), name);
        // A refused row gives -1, and there is no cell to put controls in.
        if (row >= 0) CreateRowControls(row);
        return row;
    }
    // The cast is unchecked, so the row must have had its controls from CreateRowControls; a row
    // added by InsertItem alone has not been through it here.
    CLSDateTimeCtrl* Picker(int row) const {
        return static_cast<CLSDateTimeCtrl*>(GetCellWidget(row, kTime));
    }
    CListEXIconButton* Button(int row) const {
        return static_cast<CListEXIconButton*>(GetCellWidget(row, kButton));
    }
    // A point in the cell's marker square, in the viewport's coordinates.
    QPoint MarkerPoint(int row, int column) const {
        // DrawCell puts the marker's corner at right - 10 and top, so this point lies five pixels
        // into it both ways. With right 440 and top 32 the marker starts at (430, 32) and the
        // point is (435, 37).
        const CCellRect cell = GetCellRect(row, column);
        return {cell.right - 5, cell.top + 5};
    }
    const QPixmap& Marker() const { return m_markerImage; }

    static QImage ButtonIcon() {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setBrush(QColor(40, 160, 60));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(2, 2, 12, 12);
        return icon;
    }

    // A copy for each table, so a test can change the choices without touching the shared list.
    QStringList deviceChoices = kDeviceChoices;
    std::vector<int> eventCodes{1, 2, 4};
    std::vector<uint32_t> deviceIds;
    std::vector<CCellEditEnd> ends;
    std::vector<std::pair<int, int>> timeChanges;
    std::vector<std::pair<int, int>> buttons;
    std::vector<QPoint> menus;
};

// The parent's answers to the grid's questions.
class CTestHost : public IListCtrlExHost {
public:
    bool OnRowFlagsChanging(CListCtrlEx&, int row, uint32_t bits, bool set) override {
        // The question is recorded before it is answered, so refused changes are found in the list
        // too.
        flagQuestions.push_back({row, bits, set});
        return allowFlags;
    }
    // The answer has the opposite sense to OnRowFlagsChanging: true here refuses the change, while
    // true there allows it.
    bool OnListItemChanging(CListCtrlEx&, int row) override {
        changeQuestions.push_back(row);
        return refuseChanges;
    }
    struct FlagQuestion {
        int row;
        uint32_t bits;
        bool set;
    };
    bool allowFlags = true;
    bool refuseChanges = false;
    std::vector<FlagQuestion> flagQuestions;
    std::vector<int> changeQuestions;
};

}  // namespace gridtest
