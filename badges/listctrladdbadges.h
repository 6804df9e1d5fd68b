#pragma once
// The table of badge candidates in the enrolment dialog: RFID, an editable name, a choice of
// badge groups and an Add button per row. Each row is a typed candidate (the chosen groups are
// record ids); the cells show its RFID, its name and the groups' names joined by ",".
// The Add button reports through cellButtonClicked(row, 3) for the row it sits in when pressed.
#include <QString>
#include <unordered_set>
#include <vector>

#include "badges/enrolment.h"
#include "controls/pagecontext.h"
#include "controls/typedrowgrid.h"

class CListCtrlAddBadges : public CTypedRowGrid<Badges::Enrolment::Candidate> {
    Q_OBJECT
public:
    enum Column { kRfid = 0, kName = 1, kGroups = 2, kAdd = 3 };

    CListCtrlAddBadges(const PageContext& context, QWidget* parent = nullptr);

    void ResizeColumns() override;
    void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) override;
    void DrawCell(int row, int column, const CCellRect& cell, bool selected, QPainter& painter) override;
    bool HasCellToolTip(int column) override { return column == kGroups; }
    int OnCellButton(int row, int column) override;
    void InitList() override;
    void CreateRowControls(int row) override;
    // The RFID, the name, and the groups' names (or "Select Groups" for none).
    void ShowRow(int row) override;

    // A row's RFID goes into the table's set of RFIDs (letter case ignored) as the row is
    // inserted and leaves it as the row is deleted: whether a badge has a row is one look-up,
    // whatever the number of rows.
    int InsertItem(int row, const QString& text) override;
    bool DeleteItem(int row) override;
    // The row whose RFID equals the text, letter case ignored; -1 at once when no row has it.
    int FindItem(const QString& text) override;
    // Whether a row has the RFID (padded to 8 digits first, as the rows are), letter case ignored.
    bool HasRfid(const std::string& rfid) const;

    // Appends a row for the candidate (the RFID padded to 8 digits) with its Add button;
    // -1 when a row has that RFID already.
    int AddRow(const Badges::Enrolment::Candidate& candidate);
    // Sorts the rows by RFID (locale-aware, stable). The rows' values and texts move; the rows,
    // their Add buttons and the row count stay, and the current row follows its candidate. An
    // open editor ends first, for the row it was opened on.
    void SortByRfid(bool ascending);
    // Opens the group list of the row's Groups cell.
    void OpenGroups(int row);

protected:
    // A new row: a candidate with the text as its RFID.
    Badges::Enrolment::Candidate NewRow(const QString& text) const override;
    bool OnBeginLabelEdit(int row) override;

private:
    void OnEndLabelEdit(const CCellEditEnd& edit);
    static QString RfidKey(const QString& rfid) { return rfid.toCaseFolded(); }

    PageContext m_context;
    std::unordered_set<QString> m_rfids;  // every row's RFID, case-folded
};
