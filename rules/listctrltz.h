#pragma once
// The grid of time frames on the time-management page: one row per "LPTimeZone" record with a
// check box (whether the opener uses the frame), the name edited in place, start and end time
// pickers, a week-day picker and the holiday calendars chosen from a check list. The pickers
// hold the working values; a row reaches its record only through SaveRow.
#include "rules/pickergrid.h"

class CLSDateTimeCtrl;
class CWeekDaysPicker;

class CListCtrlTZ : public CPickerGrid {
    Q_OBJECT
public:
    enum Column { kName, kStart, kEnd, kDays, kHolidays };
    static constexpr int kMaxRows = 16;

    explicit CListCtrlTZ(const PageContext& context, QWidget* parent = nullptr);

    void InitList() override;
    void ResizeColumns() override;
    void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) override;
    void DrawCell(int row, int column, const CCellRect& cell, bool selected, QPainter& painter) override;
    bool HasCellToolTip(int column) override { return column == kHolidays; }
    int OnCellButton(int, int) override { return 1; }
    void CreateRowControls(int row) override;

    void LoadRow(int row) override;
    bool SaveRow(int row) override;

    CLSDateTimeCtrl* StartPicker(int row) const;
    CLSDateTimeCtrl* EndPicker(int row) const;
    CWeekDaysPicker* DaysPicker(int row) const;

protected:
    bool OnBeginLabelEdit(int row) override;

private:
    // True, after telling why, when the row is the "Default" frame that rules and actions use
    // and the name would change.
    bool RenamesUsedDefault(int row, const QString& name);
    void OnEndLabelEdit(const CCellEditEnd& edit);
    void OnCellTimeChanged(CLSDateTimeCtrl* picker, int row, int column);
    void OnWeekDaysChanged(CWeekDaysPicker* picker, const QPoint& point);
};
