#pragma once
// Time frames ("LPTimeZone") and holidays ("Holiday") as their rows show them, read from and
// written to the store, and the checks a row passes before it is written. No Qt here: the
// tables move these values between their cells and pickers and the store.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "core/form.h"

class CCache;

// String ids of the refusals.
inline constexpr int IDS_TZ_NAME_EMPTY = 62752;        // "Fail to save. Time Zone name can't be empty"
inline constexpr int IDS_TZ_END_BEFORE_START = 62753;  // "... End time can not be earlier than start time "
inline constexpr int IDS_TZ_NO_DAY = 62754;            // "Fail to save. Select at least one day"
inline constexpr int IDS_HOLIDAY_NO_CALENDAR = 62760;  // "Fail to save. Select at least one calendar"
inline constexpr int IDS_HOLIDAY_END_BEFORE_START = 62761;  // "Start date must come before end date..."
// The store could not be written (the image builders have a text of their own for a busy store).
using Forms::IDS_STORE_BUSY_UNCHANGED;

namespace TimeForm {

inline constexpr uint32_t kLastSecond = 86399;  // 23:59:59
inline constexpr uint8_t kAllDays = 127;

struct TimeFrame {
    std::string name;    // Windows-1252
    uint32_t start = 0;  // seconds after midnight
    uint32_t end = kLastSecond;
    uint8_t days = kAllDays;  // bit n: the day "%w" numbers n (0 Sunday)
    uint8_t holidays = 0;     // bit n - 1: calendar n
};

// The time frame records' form.
class CTimeFrameForm {
public:
    explicit CTimeFrameForm(CCache& store) : m_store(store) {}

    // The record's values; none for id 0 or when the store cannot be read. Times beyond
    // 23:59:59 are read as 23:59:59 (logged); "Days" keeps its low 7 bits and "Holidays" its low 4.
    std::optional<TimeFrame> Load(uint32_t id) const;
    // The first refusal of the row, with the column to fix: an empty name (0), a start after the
    // end (equal times pass; the end, 2), no day (3). None when the row may be saved.
    Forms::Refusal Check(const TimeFrame& frame) const;
    // Checks the row and writes the five fields under one hold of the store lock; false with the
    // refusal, or with IDS_STORE_BUSY_UNCHANGED and nothing written when the lock is not had or
    // the record is gone. No question is asked. storedName: the name as the store keeps it (made
    // unique among the time frames).
    bool Save(uint32_t id, const TimeFrame& frame, const Forms::Ask& ask, Forms::Refusal& refusal,
              std::string& storedName);
    // A new time frame: "TZ_<n>" with the first free n, 00:00:00 to 23:59:59, every day, no
    // calendar, all written at once. 0 when it could not be made.
    uint32_t Create(std::string& name);

private:
    CCache& m_store;
};

// The calendars of a "Holidays" mask as the table shows them: "Holiday1,Holiday3".
std::string HolidaysText(uint8_t mask);
// The mask of a shown text: only the entries "Holiday1" to "Holiday4" set bits; an empty text
// is 0.
uint8_t HolidaysMask(const std::string& text);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const Date&) const = default;
};
bool IsLeapYear(int year);
bool IsValidDate(const Date& date);

struct Holiday {
    std::string name;
    bool datesRead = false;  // false: "Date" held no date range; the pickers keep theirs
    Date start;
    Date end;
    uint8_t calendar = 0;  // bit n - 1: calendar n
};

// The holiday records' form; currentYear: the year the loaded dates are placed in or after.
class CHolidayForm {
public:
    CHolidayForm(CCache& store, int currentYear) : m_store(store), m_currentYear(currentYear) {}

    // The record's values with the dates placed in or after the current year so that they load
    // and save back unchanged: the start in that year (29 February in the next leap year), the
    // end in the start's year, or in the next one when it comes before the start in the calendar
    // (again 29 February in the next leap year). A "Date" that is not four numbers naming such
    // dates leaves datesRead false and the calendar 0 (logged). None for id 0 or an unreadable
    // store.
    std::optional<Holiday> Load(uint32_t id) const;
    // None, or IDS_HOLIDAY_NO_CALENDAR for no calendar (before any date check; column 3), or
    // IDS_HOLIDAY_END_BEFORE_START for a start after the end (the end, column 2).
    Forms::Refusal Check(const Holiday& holiday) const;
    // Checks the row and writes "Name", "Date" ("m d m d") and "Calendar" at once; as the time
    // frame's Save.
    bool Save(uint32_t id, const Holiday& holiday, const Forms::Ask& ask, Forms::Refusal& refusal,
              std::string& storedName);
    // A new holiday record with this name, the one-day range of today and calendar 1, all
    // written at once; 0 when it could not be made.
    uint32_t Create(const std::string& name, const Date& today, std::string& storedName);

private:
    CCache& m_store;
    int m_currentYear;
};

// Removes a time frame or holiday record without its cascade (rules and actions keep the id in
// their lists). True when the record is gone, also when it was gone before; false (the store
// busy, nothing removed) when the store's lock was not had.
bool RemoveTimeRecord(CCache& store, uint32_t id);

}  // namespace TimeForm
