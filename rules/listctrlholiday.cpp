#include "rules/listctrlholiday.h"

#include <QPainter>

#include "controls/calendarpicker.h"
#include "controls/lsdatetimectrl.h"
#include "controls/lsedit.h"
#include "controls/qtext.h"
#include "rules/timeform.h"
#include "rules/timemanagementform.h"

namespace {

constexpr int kFirstChildId = 6000;

QDate ToQDate(const TimeForm::Date& date) {
    return QDate(date.year, date.month, date.day);
}

TimeForm::Date FromQDate(const QDate& date) {
    return {date.year(), date.month(), date.day()};
}

}  // namespace

CListCtrlHoliday::CListCtrlHoliday(const PageContext& context, QWidget* parent)
    : CPickerGrid(context, kCalendars, {kStart, kEnd, kCalendars}, parent) {
    setObjectName(QStringLiteral("holidayGrid"));
    m_maxRows = kMaxRows;
    m_nextChildId = kFirstChildId;
    connect(this, &CListCtrlEx::endLabelEdit, this, &CListCtrlHoliday::OnEndLabelEdit);
    connect(this, &CListCtrlEx::cellTimeChanged, this, &CListCtrlHoliday::OnCellTimeChanged);
}

void CListCtrlHoliday::InitList() {
    CListCtrlEx::InitList();
    for (int column = 0; column < 4; ++column)
        InsertColumn(column, ResText(TimeManagement::IDS_HOLIDAY_HEADINGS[column]));
    ResizeColumns();
    m_nextChildId = kFirstChildId;
}

void CListCtrlHoliday::ResizeColumns() {
    if (columnCount() < 4) return;
    const int w = viewport()->width() / 4;
    const int widths[] = {w, w - 5, w - 5, w + 10};
    for (int column = 0; column < 4; ++column) setColumnWidth(column, std::max(0, widths[column]));
}

void CListCtrlHoliday::CreateRowControls(int row) {
    for (int column : {kStart, kEnd}) {
        auto* picker = new CLSDateTimeCtrl(row, column, CLSDateTimeCtrl::Kind::Date, this);
        picker->setObjectName(column == kStart ? QStringLiteral("startDate") : QStringLiteral("endDate"));
        picker->SetDate(QDate::currentDate());
        SetCellWidget(row, column, picker);
    }
    auto* calendars = new CCalendarPicker(static_cast<unsigned>(row), this);
    calendars->InitItems();
    connect(calendars, &CCalendarPicker::pressed, this,
            [this, calendars](unsigned, const QPoint& point) { OnCalendarChanged(calendars, point); });
    SetCellWidget(row, kCalendars, calendars);
    m_nextChildId += 3;
}

CLSDateTimeCtrl* CListCtrlHoliday::DatePicker(int row, int column) const {
    if (column != kStart && column != kEnd) return nullptr;
    return qobject_cast<CLSDateTimeCtrl*>(GetCellWidget(row, column));
}

CCalendarPicker* CListCtrlHoliday::CalendarPicker(int row) const {
    return qobject_cast<CCalendarPicker*>(GetCellWidget(row, kCalendars));
}

void CListCtrlHoliday::SetPickerDate(int row, int column, const QDate& date) {
    if (CLSDateTimeCtrl* picker = DatePicker(row, column)) picker->SetDate(date);
}

QDate CListCtrlHoliday::GetPickerDate(int row, int column) const {
    const CLSDateTimeCtrl* picker = DatePicker(row, column);
    return picker ? picker->GetDate() : QDate();
}

void CListCtrlHoliday::DrawCell(int, int column, const CCellRect& cell, bool, QPainter& painter) {
    if (column == kName) painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
}

void CListCtrlHoliday::OnCellClick(int row, int column, int x, int y, const CCellRect& cell) {
    if (column != kName || !MarkerPressEdits(row, x, y, cell)) return;
    ArmLabelEdit(true);
    EditLabel(row);
}

bool CListCtrlHoliday::OnBeginLabelEdit(int row) {
    PinNameEditor(row, 0, 0);
    return true;
}

void CListCtrlHoliday::OnEndLabelEdit(const CCellEditEnd& edit) {
    if (edit.editor != &GetLabelEditor()) return;
    if (edit.text && edit.column == kName) {
        SetItemText(edit.row, kName, *edit.text);
        RedrawRow(-1);
    }
    m_editColumn = -1;
}

void CListCtrlHoliday::OnCellTimeChanged(CLSDateTimeCtrl*, int row, int column) {
    if (column != kStart && column != kEnd) return;
    const QDate start = GetPickerDate(row, kStart);
    const QDate end = GetPickerDate(row, kEnd);
    if (end < start && start.year() == QDate::currentDate().year()) SetPickerDate(row, kEnd, start);
}

void CListCtrlHoliday::OnCalendarChanged(CCalendarPicker* picker, const QPoint& point) {
    ToggleStrip(picker, point);
}

void CListCtrlHoliday::LoadRow(int row) {
    const std::optional<TimeForm::Holiday> loaded =
        TimeForm::CHolidayForm(m_store, QDate::currentDate().year()).Load(GetItemData(row));
    if (!loaded) return;
    const TimeForm::Holiday& holiday = *loaded;
    SetItemText(row, kName, ToQ(holiday.name));
    if (holiday.datesRead) {
        SetPickerDate(row, kStart, ToQDate(holiday.start));
        SetPickerDate(row, kEnd, ToQDate(holiday.end));
    }
    if (CCalendarPicker* calendars = CalendarPicker(row)) calendars->SetMask(holiday.calendar);
}

bool CListCtrlHoliday::SaveRow(int row) {
    const uint32_t id = GetItemData(row);
    CCalendarPicker* calendars = CalendarPicker(row);
    if (id == 0 || !DatePicker(row, kStart) || !DatePicker(row, kEnd) || !calendars) return false;
    TimeForm::Holiday holiday;
    FromQ(GetItemText(row, kName), holiday.name);
    holiday.start = FromQDate(GetPickerDate(row, kStart));
    holiday.end = FromQDate(GetPickerDate(row, kEnd));
    holiday.calendar = calendars->GetMask();
    std::string stored;
    Forms::Refusal refusal;
    if (!TimeForm::CHolidayForm(m_store, QDate::currentDate().year())
             .Save(id, holiday, {}, refusal, stored)) {
        Controls::ShowRefusal(m_prompter, refusal);
        return false;
    }
    SetItemText(row, kName, ToQ(stored));
    return true;
}
