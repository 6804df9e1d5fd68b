// The time-frame and holiday rows without their grids: the checks, the calendars text, the
// dates placed so that a holiday saves back unchanged, and which time frame may be deleted.
#include "rules/timeform.h"

#include <gtest/gtest.h>

#include "rules/timemanagementform.h"
#include "rules_fixture.h"

namespace rulestest {
namespace {

using namespace Ravik2;
using TimeForm::Date;

// Several rows break more than one rule at once, so the text that comes back shows which check
// runs first. The first row has no name, starts at 3600 and ends at 0, and has no day, yet it must
// be refused for its name. The second has a name, so its times are refused before its empty day
// mask. A name of a single space passes in the last row: Check refuses the empty name, not a blank
// one.
TEST(TimeFrameCheck, RefusesInOrderNameThenTimesThenDays) {
    CCache store;
    struct Case {
        const char* name;
        uint32_t start, end;
        uint8_t days;
        int refusal;
    } cases[] = {
        {"", 3600, 0, 0, IDS_TZ_NAME_EMPTY},  // the name comes first
        {"Office", 36000, 35999, 0, IDS_TZ_END_BEFORE_START},
        {"Office", 36000, 36000, 0, IDS_TZ_NO_DAY},     // equal times pass
        {"Office", 36000, 36000, 0x80, IDS_TZ_NO_DAY},  // no week day in the mask
        {"Office", 36000, 36000, 0x01, 0},
        {" ", 0, TimeForm::kLastSecond, TimeForm::kAllDays, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeForm::CTimeFrameForm(store).Check({c.name, c.start, c.end, c.days, 0}).textId,
                  c.refusal);
    }
}

// HolidayN stands for bit N-1, so "Holiday1,Holiday3" gives 1 + 4 = 5 and Holiday4 gives 8. A part
// counts when it matches one of the names whole and in the same letter case: Holiday12 must not
// pass as Holiday1, and the empty part after a trailing comma adds nothing.
TEST(TimeFrameCalendars, OnlyTheFourNamesSetBits) {
    const struct {
        const char* text;
        uint8_t mask;
    } cases[] = {
        {"", 0},
        {"Holiday1,Holiday3", 5},
        {"Holiday4", 8},
        {"Holiday1,", 1},
        {"Holiday5", 0},  // its last character once set bit 4
        {"x1,Holiday12", 0},
        {"holiday2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeForm::HolidaysMask(c.text), c.mask) << c.text;
    // The sixteen values are the full range of four bits, with 0 among them, so the text for no
    // calendar must read back as 0 too.
    for (uint8_t mask = 0; mask < 16; ++mask)
        EXPECT_EQ(TimeForm::HolidaysMask(TimeForm::HolidaysText(mask)), mask);
    // The round trip above would also pass with another order or separator that both functions
    // share; this fixes the exact text.
    EXPECT_EQ(TimeForm::HolidaysText(5), "Holiday1,Holiday3");
}

// The record keeps month, day, month, day and no year; Load adds the years, starting from the one
// given to the form. With 2025, "12 24 1 2" starts in 2025 and, as 2 January lies before 24
// December, ends in 2026. A 29 February moves on to a year that has one: "2 29 3 1" lands in 2028
// at both ends, while "1 1 2 29" keeps its start in 2025 and lets the end alone run on to 2028.
TEST(HolidayDates, LoadPlacesTheDatesSoThatTheySaveBackUnchanged) {
    CCache store;
    struct Case {
        const char* date;
        int year;
        Date start, end;
    } cases[] = {
        {"5 1 5 3", 2025, {2025, 5, 1}, {2025, 5, 3}},
        {"12 24 1 2", 2025, {2025, 12, 24}, {2026, 1, 2}},  // the end in the next year
        {"2 29 3 1", 2025, {2028, 2, 29}, {2028, 3, 1}},    // 29 February in the next leap year
        {"2 29 3 1", 2028, {2028, 2, 29}, {2028, 3, 1}},
        {"1 1 2 29", 2025, {2025, 1, 1}, {2028, 2, 29}},
        {"3 1 2 29", 2027, {2027, 3, 1}, {2028, 2, 29}},
        {"12 31 12 31", 2025, {2025, 12, 31}, {2025, 12, 31}},
    };
    FreshStore(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const uint32_t id = Make(store, RecordType::Holiday,
                                 {{Key::Name, "Feast"}, {Key::Date, c.date}, {Key::Calendar, "6"}});
        TimeForm::CHolidayForm form(store, c.year);
        const std::optional<TimeForm::Holiday> loaded = form.Load(id);
        ASSERT_TRUE(loaded);
        const TimeForm::Holiday& holiday = *loaded;
        ASSERT_TRUE(holiday.datesRead);
        EXPECT_EQ(holiday.start, c.start);
        EXPECT_EQ(holiday.end, c.end);
        EXPECT_EQ(holiday.calendar, 6);
        // A span of several years, such as 1 January 2025 to 29 February 2028, must pass the check
        // too, or a holiday that was not edited would be refused.
        EXPECT_EQ(form.Check(holiday).textId, 0);
        std::string stored;
        Forms::Refusal refusal;
        // The loaded value goes back untouched, so the years that Load chose have to drop out
        // again: 24 December 2025 to 2 January 2026 is written as "12 24 1 2".
        ASSERT_TRUE(form.Save(id, holiday, {}, refusal, stored));
        EXPECT_FALSE(refusal);
        EXPECT_EQ(Field(store, id, Key::Date), c.date);
        EXPECT_EQ(Field(store, id, Key::Calendar), "6");
    }
}

// The texts fail in different ways: three or five numbers instead of four, no number, month 13 or
// 0, 30 February, 31 April. Load still returns a holiday for them and reports the failure in
// datesRead, so a caller has to look at that flag before using the dates.
TEST(HolidayDates, ADateThatNoYearHasIsNotRead) {
    CCache store;
    FreshStore(store);
    for (const char* date : {"5 1 5", "", "13 1 1 2", "2 30 3 1", "4 31 5 1", "0 1 1 1", "5 1 5 3 6"}) {
        SCOPED_TRACE(date);
        // Calendar 3 is stored so that the 0 expected below can come from nowhere but Load
        // clearing it.
        const uint32_t id = Make(store, RecordType::Holiday, {{Key::Date, date}, {Key::Calendar, "3"}});
        const std::optional<TimeForm::Holiday> holiday = TimeForm::CHolidayForm(store, 2025).Load(id);
        ASSERT_TRUE(holiday);
        EXPECT_FALSE(holiday->datesRead);
        EXPECT_EQ(holiday->calendar, 0);  // so OK refuses the row until the operator sets it
    }
}

TEST(HolidayCheck, CalendarBeforeDatesAndEqualDatesPass) {
    CCache store;
    // Two faults at once: calendar 0, and an end in January before the December start of the same
    // year. The calendar has to be reported first. The name stays empty throughout, and the later
    // passes show that Check accepts that.
    TimeForm::Holiday holiday{"", true, {2025, 12, 24}, {2025, 1, 2}, 0};
    EXPECT_EQ(TimeForm::CHolidayForm(store, 2025).Check(holiday).textId, IDS_HOLIDAY_NO_CALENDAR);
    EXPECT_EQ(TimeForm::CHolidayForm(store, 2025).Check(holiday).column, 3);
    holiday.calendar = 1;
    EXPECT_EQ(TimeForm::CHolidayForm(store, 2025).Check(holiday).textId, IDS_HOLIDAY_END_BEFORE_START);
    holiday.end = {2026, 1, 2};
    EXPECT_EQ(TimeForm::CHolidayForm(store, 2025).Check(holiday).textId, 0);
    holiday.end = holiday.start;
    EXPECT_EQ(TimeForm::CHolidayForm(store, 2025).Check(holiday).textId, 0);
    holiday.end.year = 2024;  // the year counts
    EXPECT_EQ(TimeForm::CHolidayForm(store, 2025).Check(holiday).textId, IDS_HOLIDAY_END_BEFORE_START);
}

// IsTimeFrameRemovable asks whether a rule or action would be left without a frame, and names its
// master if so. A repeated id counts once, so listing the frame twice still blocks, while a second
// existing frame frees it. A record whose master is deleted or 0 blocks nothing.
TEST(TimeFrameRemoval, ARuleOrActionWhoseOnlyFrameItIsBlocksIt) {
    CCache store;
    FreshStore(store);
    const uint32_t reader = Make(store, RecordType::RfReader, {{Key::Name, "Reader A"}});
    const uint32_t espa = Make(store, RecordType::Espa, {{Key::Name, "Paging B"}});
    const uint32_t frame = Make(store, RecordType::TimeZone, {{Key::Name, "Office"}});
    const uint32_t other = Make(store, RecordType::TimeZone, {{Key::Name, "Night"}});
    const std::string f = std::to_string(frame), g = std::to_string(other);
    struct Case {
        const char* name;
        const char* type;
        uint32_t master;
        std::string zones;
        uint32_t blockedBy;  // 0: removable
    } cases[] = {
        {"rule", RecordType::Trigger, reader, f, reader},
        {"action", RecordType::Output, reader, f, reader},
        {"ESPA rule", RecordType::EspaTrigger, espa, f, espa},
        {"the same frame twice", RecordType::Trigger, reader, f + " " + f, reader},
        {"a second frame", RecordType::Trigger, reader, f + " " + g, 0},
        {"another frame", RecordType::Output, reader, g, 0},
        {"the default marker", RecordType::Output, reader, "2", 0},
        // Ids of deleted frames are no frame; on an RF master 2 is "Default", of which there
        // is none here; on an ESPA master it is the built-in all-day zone.
        {"a deleted frame beside it", RecordType::Trigger, reader, f + " 999999", reader},
        {"2 beside it, no Default frame", RecordType::Output, reader, f + " 2", reader},
        {"2 beside it on an ESPA rule", RecordType::EspaTrigger, espa, f + " 2", 0},
        {"master deleted", RecordType::EspaTrigger, 999999, f, 0},
        {"no master", RecordType::Trigger, 0, f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t record =
            Make(store, c.type, {{Key::Master, std::to_string(c.master)}, {Key::TimeZone, c.zones}});
        // A value that no case expects, so the 0 of a removable frame must be written by the call
        // and cannot be left over.
        uint32_t master = 12345;
        EXPECT_EQ(TimeManagement::IsTimeFrameRemovable(store, frame, master), c.blockedBy == 0);
        EXPECT_EQ(master, c.blockedBy);
        // Left in the store, a blocking record would also refuse the frame in the cases after it.
        store.RemoveObject(record);
    }
    // The master's name goes into the brackets; the word Reader before them stays, even for an
    // ESPA master like this one.
    EXPECT_EQ(TimeManagement::InUseText(store, espa),
              "At least on Time frame is mandatory in Reader [Paging B].\nDelete Time frame fail.");
}

// An ordinary frame may go once a second one stands beside it, but the frame named Default may
// not: while a record lists 2, removing it is refused even though Office would remain. The loop
// tries the three record types, as a search that skipped one would let the frame go.
TEST(TimeFrameRemoval, TheDefaultFrameStaysWhileAnyRuleHoldsTwo) {
    CCache store;
    FreshStore(store);
    const uint32_t reader = Make(store, RecordType::RfReader, {{Key::Name, "Reader A"}});
    const uint32_t espa = Make(store, RecordType::Espa, {{Key::Name, "Paging B"}});
    const uint32_t byDefault = Make(store, RecordType::TimeZone, {{Key::Name, "Default"}});
    const uint32_t office = Make(store, RecordType::TimeZone, {{Key::Name, "Office"}});
    uint32_t master = 0;
    EXPECT_TRUE(TimeManagement::IsTimeFrameRemovable(store, byDefault, master));
    for (const auto& [type, owner] :
         {std::pair{RecordType::Trigger, reader}, std::pair{RecordType::EspaTrigger, espa},
          std::pair{RecordType::Output, reader}}) {
        SCOPED_TRACE(type);
        const uint32_t record =
            Make(store, type,
                 {{Key::Master, std::to_string(owner)}, {Key::TimeZone, std::to_string(office) + " 2"}});
        EXPECT_FALSE(TimeManagement::IsTimeFrameRemovable(store, byDefault, master));
        EXPECT_EQ(master, owner);
        EXPECT_TRUE(TimeManagement::IsDefaultFrameUsed(store, master));
        // Office may go: 2 stays beside it.
        EXPECT_TRUE(TimeManagement::IsTimeFrameRemovable(store, office, master));
        store.RemoveObject(record);
    }
    // With the last record gone the answer turns back to false, so it follows the store and not an
    // earlier call.
    EXPECT_FALSE(TimeManagement::IsDefaultFrameUsed(store, master));
}

// ReadPreselection turns the record's list into checks, and SelectionToWrite turns the checks back
// into a list. Alone, 2 checks the Default frame; beside Office it checks nothing, and Office is
// the single check.
TEST(Preselection, TheDefaultMarkerChecksTheDefaultFrameAndComesBackUnchanged) {
    CCache store;
    FreshStore(store);
    const uint32_t night = Make(store, RecordType::TimeZone, {{Key::Name, "Night"}});
    const uint32_t byDefault = Make(store, RecordType::TimeZone, {{Key::Name, "Default"}});
    const uint32_t office = Make(store, RecordType::TimeZone, {{Key::Name, "Office"}});
    const uint32_t hidden = Make(store, RecordType::TimeZone, {{Key::Name, "Hidden"}});
    const std::string n = std::to_string(night), o = std::to_string(office), h = std::to_string(hidden);
    using Ids = std::vector<uint32_t>;
    const struct {
        std::string zones;
        Ids checked;  // of the shown frames Night, Default, Office
        Ids afterTogglingOffice;
    } cases[] = {
        {"2", {byDefault}, {byDefault, office}},
        {n + " " + o, {night, office}, {night}},
        {"2 " + o, {office}, Ids{}},
        {"", {}, {office}},
        // A frame the page could not show stays; a deleted one goes with the first change.
        {o + " " + h + " 999999", {office}, {hidden}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zones);
        const uint32_t action = Make(store, RecordType::Output, {{Key::TimeZone, c.zones}});
        const TimeManagement::Preselection pre = TimeManagement::ReadPreselection(store, action);
        EXPECT_TRUE(pre.read);
        std::vector<TimeManagement::ShownFrame> shown;
        Ids checked;
        for (uint32_t frame : {night, byDefault, office}) {
            // The name is passed along with the id because the marker 2 is tied to the frame
            // called Default.
            const bool check = pre.Checks(frame, Field(store, frame, Key::Name));
            if (check) checked.push_back(frame);
            // Two equal flags describe a row as it opened. Changing checked alone, as done below
            // for Office, makes them differ, which marks the row as edited.
            shown.push_back({frame, check, check});
        }
        EXPECT_EQ(checked, c.checked);
        // OK with the checks as they opened writes the list back as it was.
        CDWordArray stored;
        store.GetIdList(action, Key::TimeZone, stored);
        EXPECT_EQ(TimeManagement::SelectionToWrite(store, pre, shown), stored);
        // Row 2 is Office. One toggle gives up the stored spelling: "2" becomes the id of Default
        // plus Office, and "2" beside Office vanishes when Office is unchecked, leaving an empty
        // list.
        shown[2].checked = !shown[2].checked;
        EXPECT_EQ(TimeManagement::SelectionToWrite(store, pre, shown), c.afterTogglingOffice);
    }
}

}  // namespace
}  // namespace rulestest
