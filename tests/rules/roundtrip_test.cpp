// Time frames and holidays edited on the page as an operator does, saved with OK, and read back
// by python3: the store file by an independent reader, and the master's image (built by the
// test kit) by the layout reader, against the days python3's calendar gives.
#include <QAbstractItemView>
#include <QFile>
#include <QPointer>
#include <QProcess>

#include "controls/checkcombobox.h"
#include "controls/lsedit.h"
#include "page_fixture.h"

namespace rulestest {
namespace {

using namespace Ravik2;

// A press in the marker square of a cell: the first selects the row, the second edits.
void PressMarker(CListCtrlEx& grid, int row, int column) {
    const CCellRect cell = grid.GetCellRect(row, column);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
}

void PressDay(CWeekDaysPicker& picker, int slot) {
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.CellRect(slot).center());
}

TEST_F(TimePage, EditedRowsReachTheStoreFileAndTheMastersImage) {
    Make(store, RecordType::RfReader, {{Key::Name, "Master One"}, {Key::Neuron, "00000000A001"}});
    Make(store, RecordType::Holiday,
         {{Key::Name, "Year end"}, {Key::Date, "12 24 1 2"}, {Key::Calendar, "1"}});
    Make(store, RecordType::Holiday,
         {{Key::Name, "Leap day"}, {Key::Date, "2 29 3 1"}, {Key::Calendar, "8"}});
    Open();
    ShowActive();
    Click("addTimeFrame");
    Click("addTimeFrame");
    Click("addHoliday");

    // Row 0: "Office", 08:00:00 to 17:30:00, Monday to Friday, calendars 1 and 3.
    PressMarker(Frames(), 0, CListCtrlTZ::kName);
    PressMarker(Frames(), 0, CListCtrlTZ::kName);
    CLSEdit* edit = Frames().findChild<CLSEdit*>("labelEdit");
    ASSERT_TRUE(edit && edit->IsEditing());
    EXPECT_EQ(edit->geometry().left(), Frames().GetCellRect(0, 0).left + 16);  // right of the check image
    edit->selectAll();
    QTest::keyClicks(edit, "Office");
    QTest::keyClick(edit, Qt::Key_Return);
    Frames().StartPicker(0)->setTime(QTime(8, 0, 0));
    Frames().EndPicker(0)->setTime(QTime(17, 30, 0));
    CWeekDaysPicker& days = *Frames().DaysPicker(0);
    PressDay(days, SlotOfBit(days, 0));  // Sunday
    PressDay(days, SlotOfBit(days, 6));  // Saturday
    EXPECT_EQ(days.GetDays(), 62);
    PressMarker(Frames(), 0, CListCtrlTZ::kHolidays);
    QPointer<CCheckComboBox> list = qobject_cast<CCheckComboBox*>(Frames().GetInPlaceEditor());
    ASSERT_FALSE(list.isNull());
    QAbstractItemView* view = list->view();
    for (int item : {0, 2})
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(item, 0)).center());
    QTest::keyClick(view, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Frames().GetItemText(0, CListCtrlTZ::kHolidays), "Holiday1,Holiday3");

    // The new holiday: 1 to 3 May in calendars 1 and 2.
    const int year = QDate::currentDate().year();
    Holidays().DatePicker(2, 1)->setDate(QDate(year, 5, 1));
    Holidays().DatePicker(2, 2)->setDate(QDate(year, 5, 3));
    CCalendarPicker& calendars = *Holidays().CalendarPicker(2);
    EXPECT_EQ(calendars.GetMask(), 1);  // a new holiday comes with calendar 1
    QTest::mouseClick(&calendars, Qt::LeftButton, {}, calendars.CellRect(1).center());
    EXPECT_EQ(calendars.GetMask(), 3);
    Holidays().SetItemText(2, 0, "May");
    ASSERT_TRUE(PressOk());

    std::string text;
    ASSERT_TRUE(store.Serialize(text));
    const QString store = TestOutputDir() + "/time-frames-store.txt";
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();

    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVEL_TESTKIT", CORVEL_TESTKIT_PATH);
    env.insert("CORVEL_SOURCE_DIR", CORVEL_SOURCE_DIR);
    check.setProcessEnvironment(env);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start("/usr/bin/python3",
                {QStringLiteral(CORVEL_SOURCE_DIR) + "/tests/scripts/check_time_frames.py", store});
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

}  // namespace
}  // namespace rulestest
