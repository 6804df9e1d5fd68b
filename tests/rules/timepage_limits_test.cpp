// The time-management page with what an import or a cancelled add leaves in the store: a new
// holiday cancelled, more records than the grids hold, and holidays ending on 29 February,
// read back from the saved store file and the master's image.
#include "image_reader.h"
#include "page_fixture.h"
#include "store_reader.h"

namespace rulestest {
namespace {

using namespace Ravik2;

// The add button writes the record at once and Cancel does not take it back, so the record has to
// be complete from the start: a free name, today as both start and end, and calendar 1.
TEST_F(TimePage, AHolidayAddedAndCancelledIsCompleteAndBlocksNoLaterOk) {
    Open();
    const int result = RunModal(*container, [&](QDialog& modal) {
        Click("addHoliday");
        modal.reject();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    const std::vector<uint32_t> holidays = OfType(RecordType::Holiday);
    ASSERT_EQ(holidays.size(), 1u);
    const QDate today = QDate::currentDate();
    const std::string day = std::to_string(today.month()) + " " + std::to_string(today.day());
    const rulestest::StoreFile saved = rulestest::ReadSavedStore(store);
    const auto& fields = saved.at(std::to_string(holidays[0]));
    EXPECT_EQ(fields.at("Name"), "Holiday_0");
    EXPECT_EQ(fields.at("Date"), day + " " + day);
    EXPECT_EQ(fields.at("Calendar"), "1");
    // A second page meets the leftover holiday. Had it been stored without a calendar, OK would
    // refuse its row here, although the operator had cancelled it.
    Open();
    ShowActive();
    EXPECT_TRUE(PressOk());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// Two records of either kind are too many: 18 frames for 16 rows and 34 holidays for 32. The
// labels count the shown rows and add the rest in brackets.
TEST_F(TimePage, RecordsBeyondTheGridsAreCountedAndKeptInTheOpenersList) {
    std::vector<uint32_t> frames;
    for (int n = 0; n < 18; ++n) frames.push_back(Frame(std::string("F").append(std::to_string(n))));
    for (int n = 0; n < 34; ++n)
        Make(store, RecordType::Holiday,
             {{Key::Name, std::string("H").append(std::to_string(n))},
              {Key::Date, "1 1 1 1"},
              {Key::Calendar, "1"}});
    // The eighteenth frame gets no row, so the operator can neither see nor uncheck it.
    const uint32_t hidden = frames[17];
    const uint32_t action = Make(store, RecordType::Output,
                                 {{Key::TimeZone, std::to_string(frames[0]) + " " + std::to_string(hidden)}});
    Open(action);
    ShowActive();
    EXPECT_EQ(Frames().GetItemCount(), 16);
    EXPECT_EQ(page->findChild<QLabel*>("timeFrameCount")->text(), "Total Timezones: 16 (2 not shown)");
    EXPECT_EQ(page->findChild<QLabel*>("holidayCount")->text(), "Total Holidays: 32 (2 not shown)");
    Screenshot(container.get(), "time-management-beyond-the-grids");
    // This check changes the selection, so the list is built anew and not handed back as stored.
    // The hidden frame must survive that and follows the shown ones.
    Frames().SetCheck(1, true);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(page->GetSelection(), (std::vector<uint32_t>{frames[0], frames[1], hidden}));
}

// Calendars of overlapping holidays are combined by bits: 27 February lies in Carnival (2) and
// Winter (4) and gives 6, while 15 January lies in Winter alone and gives 4.
TEST_F(TimePage, AHolidayEndingOnLeapDayEndsOnTheTwentyEighthInCommonYears) {
    const uint32_t rf =
        Make(store, RecordType::RfReader, {{Key::Name, "Reader"}, {Key::Neuron, "00000000A001"}});
    const uint32_t espa =
        Make(store, RecordType::Espa, {{Key::Name, "Pager Hub"}, {Key::Neuron, "0000000000E0"}});
    Make(store, RecordType::Holiday,
         {{Key::Name, "Carnival"}, {Key::Date, "2 27 2 29"}, {Key::Calendar, "2"}});
    const uint32_t winter = Make(store, RecordType::Holiday,
                                 {{Key::Name, "Winter"}, {Key::Date, "12 30 2 29"}, {Key::Calendar, "4"}});
    Open();
    ShowActive();
    // OK saves the rows, and the stored end must stay 29 February; the cut to the 28th belongs to
    // the image of a common year.
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(rulestest::ReadSavedStore(store).at(std::to_string(winter)).at("Date"), "12 30 2 29");
    for (uint32_t master : {rf, espa}) {
        SCOPED_TRACE(master);
        const rulestest::ImageSummary common = rulestest::BuildSavedImage(store, master, 2025);
        EXPECT_EQ(common.holidays.at("2/27"), 6);
        EXPECT_EQ(common.holidays.at("2/28"), 6);
        EXPECT_EQ(common.holidays.count("2/29"), 0u);
        EXPECT_EQ(common.holidays.at("1/15"), 4);
        EXPECT_EQ(common.holidays.at("12/31"), 4);
        const rulestest::ImageSummary leap = rulestest::BuildSavedImage(store, master, 2028);
        EXPECT_EQ(leap.holidays.at("2/29"), 6);
        EXPECT_EQ(leap.holidays.at("2/28"), 6);
        // Winter covers 2 + 31 + 28 = 61 days in a common year and 62 in a leap year, and Carnival
        // lies inside it, so one more key is expected.
        EXPECT_EQ(leap.holidays.size(), common.holidays.size() + 1);
    }
}

}  // namespace
}  // namespace rulestest
