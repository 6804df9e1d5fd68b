#pragma once
// The grid of holidays on the time-management page: one row per "Holiday" record with its name
// edited in place, start and end date pickers and a picker of the four holiday calendars. The
// pickers hold the working values; a row reaches its record only through SaveRow.
#include <QDate>

#include "rules/pickergrid.h"

class CCalendarPicker;
class CLSDateTimeCtrl;

class CListCtrlHoliday : public CPickerGrid {
    Q_OBJECT
public:
    enum Column { kName, kStart, kEnd, kCalendars };
    static constexpr int kMaxRows = 32;

    explicit CListCtrlHoliday(const PageContext& context, QWidget* parent = nullptr);

    void InitList() override;
    void ResizeColumns() override;
    void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) override;
    void DrawCell(int row, int column, const CCellRect& cell, bool selected, QPainter& painter) override;
    bool HasCellToolTip(int) override { return false; }
    int OnCellButton(int, int) override { return 1; }
    void CreateRowControls(int row) override;

    void LoadRow(int row) override;
    bool SaveRow(int row) override;

    // A date picker of the row (column 1 or 2); an invalid date for no such picker.
    void SetPickerDate(int row, int column, const QDate& date);
    QDate GetPickerDate(int row, int column) const;
    CLSDateTimeCtrl* DatePicker(int row, int column) const;
    CCalendarPicker* CalendarPicker(int row) const;

protected:
    bool OnBeginLabelEdit(int row) override;

private:
    void OnEndLabelEdit(const CCellEditEnd& edit);
    void OnCellTimeChanged(CLSDateTimeCtrl* picker, int row, int column);
    void OnCalendarChanged(CCalendarPicker* picker, const QPoint& point);
};
