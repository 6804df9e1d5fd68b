/*
 * Edits time frames in a grid where the name and holiday cells keep plain text, while start, end
 * and week days live in widgets of their own. LoadRow copies a record into the cells through the
 * time-frame form, and SaveRow gathers them again, so a row needs CreateRowControls before it can
 * be saved. A press on a cell's marker opens the name editor or the calendar check list, and
 * OnEndLabelEdit takes the result of both. Times cross between QTime and seconds since midnight on
 * the way.
 */
#include "rules/listctrltz.h"

#include <QPainter>

#include "controls/lsdatetimectrl.h"
#include "controls/lsedit.h"
#include "controls/qtext.h"
#include "controls/weekdayspicker.h"
#include "core/cache.h"
#include "core/records.h"
#include "rules/timeform.h"
#include "rules/timemanagementform.h"

namespace {

constexpr int kFirstChildId = 2000;
const QStringList kCalendarChoices{"Holiday1", "Holiday2", "Holiday3", "Holiday4"};

// Seconds since midnight: 08:30:15 gives 28800 + 1800 + 15 = 30615.
uint32_t Seconds(const QTime& time) {
    return static_cast<uint32_t>(time.hour() * 3600 + time.minute() * 60 + time.second());
}

// The reverse of Seconds: 30615 gives 30615 / 3600 = 8 hours, 1815 / 60 = 30 minutes and 15
// seconds. From 86400 on the hour would be 24, which QTime treats as an invalid time.
QTime TimeOf(uint32_t seconds) {
    return QTime(static_cast<int>(seconds / 3600), static_cast<int>(seconds % 3600 / 60),
                 static_cast<int>(seconds % 60));
}

}  // namespace

CListCtrlTZ::CListCtrlTZ(const PageContext& context, QWidget* parent)
    : CPickerGrid(context, kDays, {kStart, kEnd, kDays}, parent) {
    setObjectName(QStringLiteral("timeFrameGrid"));
    m_maxRows = kMaxRows;
    m_checkBoxColumn = true;
    m_nextChildId = kFirstChildId;
    connect(this, &CListCtrlEx::endLabelEdit, this, &CListCtrlTZ::OnEndLabelEdit);
    connect(this, &CListCtrlEx::cellTimeChanged, this, &CListCtrlTZ::OnCellTimeChanged);
}

void CListCtrlTZ::InitList() {
    CListCtrlEx::InitList();
    m_checkBoxColumn = true;
    const int w = viewport()->width() / 5;
    // The offsets cancel out (20 + 20 - 40), so the columns together fill the viewport: 500 pixels
    // give 100, 120, 120, 100 and 60.
    const int widths[] = {w, w + 20, w + 20, w, w - 40};
    for (int column = 0; column < 5; ++column)
        InsertColumn(column, ResText(TimeManagement::IDS_TZ_HEADINGS[column]), widths[column]);
    m_nextChildId = kFirstChildId;
}

void CListCtrlTZ::ResizeColumns() {
    // Until InitList has inserted the columns there is nothing to size.
    if (columnCount() < 5) return;
    const int w = viewport()->width() / 5;
    // These offsets cancel out too, with the room taken from the first three columns going to the
    // week days. In a narrow view they can pass below zero, hence the max: 200 pixels give 15, 0,
    // 0, 155 and 40.
    const int widths[] = {w - 25, w - 45, w - 45, w + 115, w};
    for (int column = 0; column < 5; ++column) setColumnWidth(column, std::max(0, widths[column]));
}

void CListCtrlTZ::CreateRowControls(int row) {
    auto* start = new CLSDateTimeCtrl(row, kStart, CLSDateTimeCtrl::Kind::Time, this);
    start->setObjectName(QStringLiteral("startTime"));
    // A new row starts as the whole day, 00:00:00 to 23:59:59, until LoadRow puts the stored times
    // in.
    start->SetTime(QTime(0, 0, 0));
    SetCellWidget(row, kStart, start);
    auto* end = new CLSDateTimeCtrl(row, kEnd, CLSDateTimeCtrl::Kind::Time, this);
    end->setObjectName(QStringLiteral("endTime"));
    end->SetTime(QTime(23, 59, 59));
    SetCellWidget(row, kEnd, end);
    auto* days = new CWeekDaysPicker(static_cast<unsigned>(row), this);
    days->LoadDayNames();
    // The lambda holds the picker itself and ignores the number in the signal, so the press
    // toggles the strip of the widget that was hit.
    connect(days, &CWeekDaysPicker::pressed, this,
            [this, days](unsigned, const QPoint& point) { OnWeekDaysChanged(days, point); });
    SetCellWidget(row, kDays, days);
    m_nextChildId += 3;
}

// Null when the cell holds no widget of this type. LoadRow skips such a cell, while SaveRow gives
// up on the row.
CLSDateTimeCtrl* CListCtrlTZ::StartPicker(int row) const {
    return qobject_cast<CLSDateTimeCtrl*>(GetCellWidget(row, kStart));
}

CLSDateTimeCtrl* CListCtrlTZ::EndPicker(int row) const {
    return qobject_cast<CLSDateTimeCtrl*>(GetCellWidget(row, kEnd));
}

CWeekDaysPicker* CListCtrlTZ::DaysPicker(int row) const {
    return qobject_cast<CWeekDaysPicker*>(GetCellWidget(row, kDays));
}

void CListCtrlTZ::DrawCell(int, int column, const CCellRect& cell, bool, QPainter& painter) {
    // The marker goes on the same two columns that OnCellClick reacts to.
    if (column == kName || column == kHolidays) painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
}

void CListCtrlTZ::OnCellClick(int row, int column, int x, int y, const CCellRect& cell) {
    if (column != kName && column != kHolidays) return;
    if (!MarkerPressEdits(row, x, y, cell)) return;
    if (column == kName) {
        ArmLabelEdit(true);
        EditLabel(row);
    } else {
        ShowInPlaceCheckList(row, kHolidays, kCalendarChoices);
    }
}

bool CListCtrlTZ::OnBeginLabelEdit(int row) {
    // The edit is armed only from the name cell; it starts right of the check image.
    PinNameEditor(row, 16, 1);
    return true;
}

bool CListCtrlTZ::RenamesUsedDefault(int row, const QString& name) {
    // Rules and actions holding the id 2 reach the "Default" frame by its name: a new name
    // would leave them without a time frame in the master's image.
    std::string stored;
    m_store.GetStdString(GetItemData(row), Ravik2::Key::Name, stored);
    uint32_t master = 0;
    // The name is compared with the stored one, not with the cell. The tests run from cheap to
    // costly, so the search for users of the frame happens only on a real change of the default
    // name.
    if (stored != TimeManagement::kDefaultFrameName || name == ToQ(stored) ||
        !TimeManagement::IsDefaultFrameUsed(m_store, master))
        return false;
    ShowError(TimeManagement::IDS_DEFAULT_NAME_KEPT);
    return true;
}

void CListCtrlTZ::OnEndLabelEdit(const CCellEditEnd& edit) {
    const bool nameEdit = edit.editor == &GetLabelEditor() && m_editColumn == kName;
    if (nameEdit && edit.text && RenamesUsedDefault(edit.row, *edit.text)) {
        // This early return skips the reset at the end of the method, so the edit column is
        // cleared here. The cell's text was not touched and still shows the old name.
        m_editColumn = -1;
        return;
    }
    // The label editor may change only the name, and only a different editor may change the
    // holidays. An edit that ends without text changes no cell.
    if (edit.text && (nameEdit || (edit.column == kHolidays && edit.editor != &GetLabelEditor()))) {
        SetItemText(edit.row, nameEdit ? kName : kHolidays, *edit.text);
        RedrawRow(-1);
    }
    if (edit.editor == &GetLabelEditor()) m_editColumn = -1;
}

void CListCtrlTZ::OnCellTimeChanged(CLSDateTimeCtrl*, int row, int column) {
    if (column != kStart && column != kEnd) return;
    CLSDateTimeCtrl* start = StartPicker(row);
    CLSDateTimeCtrl* end = EndPicker(row);
    // The end cannot lie before the start, whichever of the two was moved: 22:00 to 06:00 becomes
    // 22:00 to 22:00.
    if (start && end && end->GetTime() < start->GetTime()) end->SetTime(start->GetTime());
}

void CListCtrlTZ::OnWeekDaysChanged(CWeekDaysPicker* picker, const QPoint& point) {
    ToggleStrip(picker, point);
}

void CListCtrlTZ::LoadRow(int row) {
    const std::optional<TimeForm::TimeFrame> loaded =
        TimeForm::CTimeFrameForm(m_store).Load(GetItemData(row));
    // A record that cannot be loaded leaves the row as it was.
    if (!loaded) return;
    const TimeForm::TimeFrame& frame = *loaded;
    SetItemText(row, kName, ToQ(frame.name));
    if (CLSDateTimeCtrl* start = StartPicker(row)) start->SetTime(TimeOf(frame.start));
    if (CLSDateTimeCtrl* end = EndPicker(row)) end->SetTime(TimeOf(frame.end));
    if (CWeekDaysPicker* days = DaysPicker(row)) days->SetDays(frame.days);
    SetItemText(row, kHolidays, ToQ(TimeForm::HolidaysText(frame.holidays)));
}

bool CListCtrlTZ::SaveRow(int row) {
    const uint32_t id = GetItemData(row);
    CLSDateTimeCtrl* start = StartPicker(row);
    CLSDateTimeCtrl* end = EndPicker(row);
    CWeekDaysPicker* days = DaysPicker(row);
    if (id == 0 || !start || !end || !days) return false;
    TimeForm::TimeFrame frame;
    FromQ(GetItemText(row, kName), frame.name);
    // RenamesUsedDefault has already shown its message, so the save just stops here, before the
    // form gets the frame.
    if (RenamesUsedDefault(row, GetItemText(row, kName))) return false;
    frame.start = Seconds(start->GetTime());
    frame.end = Seconds(end->GetTime());
    frame.days = days->GetDays();
    std::string holidays;
    FromQ(GetItemText(row, kHolidays), holidays);
    frame.holidays = TimeForm::HolidaysMask(holidays);
    std::string stored;
    Forms::Refusal refusal;
    if (!TimeForm::CTimeFrameForm(m_store).Save(id, frame, {}, refusal, stored)) {
        Controls::ShowRefusal(m_prompter, refusal);
        return false;
    }
    // The cell takes over the name the form hands back, so that grid and record agree after the
    // save.
    SetItemText(row, kName, ToQ(stored));
    return true;
}
