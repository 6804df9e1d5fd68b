// OK on the time-management page: each refused row turns red and keeps the container open until
// its correction is accepted; pickers correct an end before its start at once; rows load and
// save back what the store holds.
#include <functional>

#include "page_fixture.h"
#include "rules/timeform.h"

namespace rulestest {
namespace {

using namespace Ravik2;

// Drives the frames grid and the holidays grid of one page through their cells and pickers,
// presses OK, and compares the result with the fields in the store. The records are made before
// the page opens, because the rows are filled at opening; a test that needs further records resets
// the container, makes them and opens again. In the starting set, frame and holiday are the ids of
// the records shown in row 1 of their grids, so a test can change a row and look up what was
// stored for it.
class RowCheck : public TimePage {
protected:
    void SetUp() override {
        TimePage::SetUp();
        // Times are seconds of the day: 28800 is 08:00 and 63000 is 17:30. Days is a bit mask: 62
        // has bits 1 to 5 set, 127 all seven.
        Frame("Day", "28800", "63000", "62", "1");
        frame = Frame("Late", "72000", "79200", "127", "0");
        // A holiday's date is stored as start month, start day, end month, end day, without a
        // year: "5 1 5 3" runs from May 1 to May 3.
        Make(store, RecordType::Holiday, {{Key::Name, "May"}, {Key::Date, "5 1 5 3"}, {Key::Calendar, "1"}});
        holiday = Make(store, RecordType::Holiday,
                       {{Key::Name, "Summer"}, {Key::Date, "7 1 8 31"}, {Key::Calendar, "2"}});
        Open();
    }
    uint32_t frame = 0, holiday = 0;
};

// Each case spoils row 1 while the container runs modally, presses OK, mends the row and presses
// OK again. Row 0 stays valid throughout, so a mark there would mean that the refusal hit the
// wrong row.
TEST_F(RowCheck, ARefusedRowTurnsRedAndOkAcceptsItsCorrection) {
    using Step = std::function<void(RowCheck&)>;
    const QDate christmas(2025, 12, 24);
    struct Case {
        const char* name;
        bool holidayRow;
        Step spoil;
        Step mend;
        int refusal;
    } cases[] = {
        {"empty name", false, [](RowCheck& t) { t.Frames().SetItemText(1, 0, ""); },
         [](RowCheck& t) { t.Frames().SetItemText(1, 0, "Evening"); }, IDS_TZ_NAME_EMPTY},
        {"start after end", false,
         [](RowCheck& t) {
             // SetTime leaves an end before its start standing, unlike the setTime used in the
             // next test. The row therefore still reads 10:00:00 to 09:59:59 when OK checks it.
             t.Frames().StartPicker(1)->SetTime(QTime(10, 0, 0));
             t.Frames().EndPicker(1)->SetTime(QTime(9, 59, 59));
         },
         [](RowCheck& t) { t.Frames().EndPicker(1)->SetTime(QTime(10, 0, 0)); },  // equal times pass
         IDS_TZ_END_BEFORE_START},
        {"no day", false, [](RowCheck& t) { t.Frames().DaysPicker(1)->SetDays(0); },
         [](RowCheck& t) { t.Frames().DaysPicker(1)->SetDays(1); }, IDS_TZ_NO_DAY},
        {"no calendar, dates also wrong", true,
         [&](RowCheck& t) {
             // Two things are wrong in this row, yet one refusal is expected: the missing calendar
             // is reported before the dates.
             t.Holidays().CalendarPicker(1)->SetMask(0);
             t.Holidays().SetPickerDate(1, 1, christmas);
             t.Holidays().SetPickerDate(1, 2, QDate(2025, 1, 2));
         },
         [&](RowCheck& t) {
             // Both faults have to be mended here, otherwise the second OK would be refused for
             // the dates.
             t.Holidays().CalendarPicker(1)->SetMask(8);
             t.Holidays().SetPickerDate(1, 2, QDate(2026, 1, 2));
         },
         IDS_HOLIDAY_NO_CALENDAR},
        {"start date after end date", true,
         [&](RowCheck& t) {
             t.Holidays().SetPickerDate(1, 1, christmas);
             t.Holidays().SetPickerDate(1, 2, QDate(2025, 1, 2));
         },
         [](RowCheck& t) { t.Holidays().SetPickerDate(1, 2, QDate(2026, 1, 2)); },
         IDS_HOLIDAY_END_BEFORE_START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old container goes before SetUp makes new records and opens the page again. The grid
        // and strip below must be fetched after this, since they belong to the page just opened.
        container.reset();
        SetUp();
        CListCtrlEx& grid = c.holidayRow ? static_cast<CListCtrlEx&>(Holidays()) : Frames();
        CPickerStrip* strip =
            c.holidayRow ? static_cast<CPickerStrip*>(Holidays().CalendarPicker(1)) : Frames().DaysPicker(1);
        // Taken before the row is spoiled, to show later that a refused OK wrote nothing.
        const std::string before =
            c.holidayRow ? Field(store, holiday, Key::Date) : Field(store, frame, Key::Name);
        const int result = RunModal(*container, [&](QDialog& modal) {
            c.spoil(*this);
            container->OkButton()->click();
            EXPECT_TRUE(modal.isVisible());
            EXPECT_EQ(Boxes(), Texts({c.refusal}));
            EXPECT_TRUE(grid.TestRowFlags(1, CListCtrlEx::kMarked));
            EXPECT_TRUE(grid.IsRowSelected(1));
            EXPECT_TRUE(strip->IsAlert());
            EXPECT_FALSE(grid.TestRowFlags(0, CListCtrlEx::kMarked));
            EXPECT_EQ(c.holidayRow ? Field(store, holiday, Key::Date) : Field(store, frame, Key::Name),
                      before);
            c.mend(*this);
            container->OkButton()->click();
            EXPECT_FALSE(modal.isVisible());
            // Boxes() was already read after the refusal, so an empty list here covers the second
            // OK alone.
            EXPECT_EQ(Boxes(), std::vector<std::string>{});
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_FALSE(grid.TestRowFlags(1, CListCtrlEx::kMarked));
        EXPECT_FALSE(strip->IsAlert());
        EXPECT_TRUE(page->GetSelection());
    }
}

// Here the pickers are moved with Qt's own setters where the at-once correction is wanted, and no
// OK is pressed.
TEST_F(RowCheck, AnEndMovedBeforeItsStartIsSetBackAtOnceInItsOwnRow) {
    Frame("Third");
    container.reset();
    Open();
    // Row 0 goes; the pickers of the rows below move up with their rows.
    SelectRows(Frames(), {0});
    Click("deleteTimeFrame");
    ASSERT_EQ(Frames().GetItemCount(), 2);
    ASSERT_EQ(Frames().GetItemData(0), frame);
    Frames().StartPicker(0)->SetTime(QTime(10, 0, 0));
    Frames().EndPicker(0)->setTime(QTime(9, 59, 59));  // as the operator does
    EXPECT_EQ(Frames().EndPicker(0)->GetTime(), QTime(10, 0, 0));
    // Moving the start works too: the end stood at 10:00:00, and a start of 11:00:00 pulls it
    // along to 11:00:00.
    Frames().StartPicker(0)->setTime(QTime(11, 0, 0));
    EXPECT_EQ(Frames().EndPicker(0)->GetTime(), QTime(11, 0, 0));
    // Row 1 is now "Third"; its end shows that the corrections above stayed in row 0.
    EXPECT_EQ(Frames().EndPicker(1)->GetTime(), QTime(23, 59, 59));

    // A holiday's end follows its start only while the start lies in the current year.
    const int year = QDate::currentDate().year();
    Holidays().SetPickerDate(0, 1, QDate(year, 12, 24));
    Holidays().DatePicker(0, 2)->setDate(QDate(year, 1, 2));
    EXPECT_EQ(Holidays().GetPickerDate(0, 2), QDate(year, 12, 24));
    Holidays().SetPickerDate(0, 1, QDate(year + 1, 12, 24));
    // With the start in December of next year, an end on January 3 of this year is left as set,
    // although it lies earlier.
    Holidays().DatePicker(0, 2)->setDate(QDate(year, 1, 3));
    EXPECT_EQ(Holidays().GetPickerDate(0, 2), QDate(year, 1, 3));
}

TEST_F(RowCheck, RowsSaveBackWhatTheyLoaded) {
    container.reset();
    // This holiday runs over the turn of the year, so its end month is smaller than its start
    // month. It must load and save without being refused or corrected.
    const uint32_t yearEnd = Make(store, RecordType::Holiday,
                                  {{Key::Name, "Year end"}, {Key::Date, "12 24 1 2"}, {Key::Calendar, "1"}});
    // February 29 is missing from most years, so the stored day must survive a load in a year that
    // does not have it.
    const uint32_t leap = Make(store, RecordType::Holiday,
                               {{Key::Name, "Leap"}, {Key::Date, "2 29 3 1"}, {Key::Calendar, "4"}});
    const uint32_t calendars = Frame("Calendars", "0", "86399", "127", "5");
    Open();
    // The frame's holidays value 5 has bits 0 and 2 set, which the cell shows as Holiday1 and
    // Holiday3.
    ASSERT_EQ(Frames().GetItemText(2, CListCtrlTZ::kHolidays), "Holiday1,Holiday3");
    Frames().SetItemText(2, CListCtrlTZ::kHolidays, "");  // the operator unchecked both
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Field(store, yearEnd, Key::Date), "12 24 1 2");
    EXPECT_EQ(Field(store, leap, Key::Date), "2 29 3 1");
    EXPECT_EQ(Field(store, leap, Key::Calendar), "4");
    // An emptied holidays cell is stored as the mask 0, not as an empty text.
    EXPECT_EQ(Field(store, calendars, Key::Holidays), "0");
    EXPECT_EQ(Field(store, frame, Key::TimeStart), "72000");
    EXPECT_EQ(Field(store, frame, Key::Days), "127");
    // A second opening and OK change nothing either.
    container.reset();
    Open();
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Field(store, yearEnd, Key::Date), "12 24 1 2");
    EXPECT_EQ(Field(store, leap, Key::Date), "2 29 3 1");
}

}  // namespace
}  // namespace rulestest

namespace rulestest {
namespace {

// The page in its container after OK refused a row: the row red, the legend in the corner.
TEST_F(RowCheck, Screenshot) {
    container.reset();
    Make(store, RecordType::Holiday,
         {{Key::Name, "Year end"}, {Key::Date, "12 24 1 2"}, {Key::Calendar, "5"}});
    Frame("Weekend", "0", "86399", "65", "8");
    // The page is opened for a record whose TimeZone field names the "Late" frame.
    const uint32_t action = Make(store, RecordType::Output, {{Key::TimeZone, std::to_string(frame)}});
    Open(action);
    ShowActive();
    // A frame without a day is refused, which leaves row 1 marked for the picture.
    Frames().DaysPicker(1)->SetDays(0);
    EXPECT_FALSE(PressOk());
    ASSERT_TRUE(Frames().TestRowFlags(1, CListCtrlEx::kMarked));
    Screenshot(container.get(), "time-management-page");
}

}  // namespace
}  // namespace rulestest
