/*
 * Turns stored time frame and holiday records into typed values for editing and writes them back.
 * Load yields a value, Check judges it without touching the store, and Save runs Check before it
 * writes and then reads back the stored name. Create makes a record, fills it through Save and
 * removes it again if that fails. Store access in these operations happens under the store lock,
 * and a lock that cannot be had ends in an empty result, a refusal or false.
 */
#include "rules/timeform.h"

#include <algorithm>

#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/textlist.h"
#include "core/texts.h"
#include "core/trace.h"

using namespace Ravik2;

namespace TimeForm {

namespace {

// Calendars are bits 0 to 3 of a mask, so the 0x0F masks in this code must change along with this
// count.
constexpr int kCalendars = 4;

// "<base>_<n>" with the first n from 0 that no record of the type has as its "Name".
std::string FirstFreeName(CCache& store, const std::string& base, const char* type) {
    // There is no upper limit: the loop ends at the first gap, so with TZ_0 and TZ_2 taken the
    // result is TZ_1.
    for (int n = 0;; ++n) {
        std::string candidate = base + "_" + std::to_string(n);
        if (store.FindByName(candidate, type) == 0) return candidate;
    }
}

// Limits a time beyond the last second of the day to that second. Only the returned value changes;
// the record keeps its own until a Save.
uint32_t ReadTime(CCache& store, uint32_t id, const char* key) {
    uint32_t value = 0;
    store.GetULong(id, key, value);
    if (value > kLastSecond) {
        TraceObject(store, id, "CListCtrlTZ::LoadRow -- %s %u read as %u\n", key, value, kLastSecond);
        value = kLastSecond;
    }
    return value;
}

// The month must be 1 to 12, since it indexes the table; IsValidDate tests that first.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The date of month and day in the year, or for 29 February in the next leap year from it;
// false when no year has that date.
bool PlaceDate(uint32_t month, uint32_t day, int year, Date& date) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    date = {year, static_cast<int>(month), static_cast<int>(day)};
    if (month == 2 && day == 29) {
        while (!IsLeapYear(date.year)) ++date.year;
    }
    // Catches what the range test above lets through, such as 31 April or 30 February.
    return IsValidDate(date);
}

}  // namespace

std::optional<TimeFrame> CTimeFrameForm::Load(uint32_t id) const {
    if (id == 0) return std::nullopt;
    CLPSingleLock lock;
    if (!LockStore(lock, "CListCtrlTZ::LoadRow")) return std::nullopt;
    TimeFrame frame;
    uint32_t days = 0, holidays = 0;
    m_store.GetStdString(id, Key::Name, frame.name);
    frame.start = ReadTime(m_store, id, Key::TimeStart);
    frame.end = ReadTime(m_store, id, Key::TimeEnd);
    m_store.GetULong(id, Key::Days, days);
    m_store.GetULong(id, Key::Holidays, holidays);
    // Bits beyond the seven days are dropped, so a stored 255 loads as 127; the holidays keep four
    // bits in the same way.
    frame.days = static_cast<uint8_t>(days & 0x7F);
    frame.holidays = static_cast<uint8_t>(holidays & 0x0F);
    return frame;
}

// The first failed test decides the refusal. Equal start and end times pass, and a frame without
// holidays is accepted.
Forms::Refusal CTimeFrameForm::Check(const TimeFrame& frame) const {
    if (frame.name.empty()) return Forms::RefusalOf(IDS_TZ_NAME_EMPTY, 0);
    if (frame.start > frame.end) return Forms::RefusalOf(IDS_TZ_END_BEFORE_START, 2);
    if ((frame.days & kAllDays) == 0) return Forms::RefusalOf(IDS_TZ_NO_DAY, 3);
    return {};
}

bool CTimeFrameForm::Save(uint32_t id, const TimeFrame& frame, const Forms::Ask&, Forms::Refusal& refusal,
                          std::string& storedName) {
    if ((refusal = Check(frame))) return false;
    CLPSingleLock lock;
    // The record may have been removed since it was loaded, so its existence is tested under the
    // same lock as the writes.
    if (!LockStore(lock, "CListCtrlTZ::SaveRow") || !m_store.Exists(id)) {
        refusal = Forms::StoreBusy();
        return false;
    }
    const bool saved =
        m_store.SetString(id, Key::Name, frame.name) && m_store.SetULong(id, Key::TimeStart, frame.start) &&
        m_store.SetULong(id, Key::TimeEnd, frame.end) && m_store.SetULong(id, Key::Days, frame.days) &&
        m_store.SetULong(id, Key::Holidays, frame.holidays);
    // Read back even after a failed write, so the caller gets the name the record really holds.
    m_store.GetStdString(id, Key::Name, storedName);
    if (!saved) refusal = Forms::StoreBusy();
    return saved;
}

uint32_t CTimeFrameForm::Create(std::string& name) {
    CLPSingleLock lock;
    if (!LockStore(lock, "CTimeManagementPage::OnAddTimeFrame")) return 0;
    const uint32_t id = m_store.CreateRecord(RecordType::TimeZone);
    if (id == 0) return 0;
    const TimeFrame frame{FirstFreeName(m_store, "TZ", RecordType::TimeZone)};
    Forms::Refusal refusal;
    // Save takes the lock again while it is held here, so the lock must allow nesting. The default
    // values of TimeFrame must pass Check, at least one day included, or no frame could be
    // created.
    if (!Save(id, frame, {}, refusal, name)) {
        m_store.RemoveObject(id);
        return 0;
    }
    return id;
}

// Bit n-1 stands for calendar n: mask 5 gives "Holiday1,Holiday3", and mask 0 gives an empty text.
std::string HolidaysText(uint8_t mask) {
    std::string text;
    for (int n = 1; n <= kCalendars; ++n) {
        if (!(mask & (1u << (n - 1)))) continue;
        if (!text.empty()) text += ',';
        text += "Holiday" + std::to_string(n);
    }
    return text;
}

// The reverse of HolidaysText: "Holiday2,Holiday4" gives 2 + 8 = 10. Unknown entries are ignored
// and repeated ones set the same bit again.
uint8_t HolidaysMask(const std::string& text) {
    std::vector<std::string> entries;
    Split(text, ',', entries);
    uint8_t mask = 0;
    for (const std::string& entry : entries) {
        for (int n = 1; n <= kCalendars; ++n) {
            if (entry == "Holiday" + std::to_string(n)) mask |= static_cast<uint8_t>(1u << (n - 1));
        }
    }
    return mask;
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValidDate(const Date& date) {
    return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
}

// Empty only for id 0 or a failed lock. A record with an unreadable date still comes back with its
// name, and datesRead tells the caller.
std::optional<Holiday> CHolidayForm::Load(uint32_t id) const {
    if (id == 0) return std::nullopt;
    CLPSingleLock lock;
    if (!LockStore(lock, "CListCtrlHoliday::LoadRow")) return std::nullopt;
    Holiday holiday;
    m_store.GetStdString(id, Key::Name, holiday.name);
    CDWordArray date;
    m_store.GetIdList(id, Key::Date, date);
    if (date.size() == 4 && PlaceDate(date[0], date[1], m_currentYear, holiday.start)) {
        // An end that comes before the start in the calendar lies in the following year.
        const bool wraps = date[2] < date[0] || (date[2] == date[0] && date[3] < date[1]);
        // The date holds month and day pairs without a year. With 2025 as the current year, "12 24
        // 1 6" becomes 24 December 2025 to 6 January 2026. The end counts from the start's year
        // because a 29 February start may have moved to a later one.
        holiday.datesRead = PlaceDate(date[2], date[3], holiday.start.year + (wraps ? 1 : 0), holiday.end);
    }
    if (!holiday.datesRead) {
        std::string text;
        m_store.GetStdString(id, Key::Date, text);
        TraceObject(m_store, id, "CListCtrlHoliday::LoadRow -- Date [%s] is no date range\n", text.c_str());
        return holiday;
    }
    uint32_t calendar = 0;
    m_store.GetULong(id, Key::Calendar, calendar);
    holiday.calendar = static_cast<uint8_t>(calendar & 0x0F);
    return holiday;
}

// Bits above the four calendars do not count as a choice. A holiday of one day, with equal dates,
// passes.
Forms::Refusal CHolidayForm::Check(const Holiday& holiday) const {
    if ((holiday.calendar & 0x0F) == 0) return Forms::RefusalOf(IDS_HOLIDAY_NO_CALENDAR, 3);
    if (holiday.start > holiday.end) return Forms::RefusalOf(IDS_HOLIDAY_END_BEFORE_START, 2);
    return {};
}

bool CHolidayForm::Save(uint32_t id, const Holiday& holiday, const Forms::Ask&, Forms::Refusal& refusal,
                        std::string& storedName) {
    if ((refusal = Check(holiday))) return false;
    CLPSingleLock lock;
    if (!LockStore(lock, "CListCtrlHoliday::SaveRow") || !m_store.Exists(id)) {
        refusal = Forms::StoreBusy();
        return false;
    }
    // The years are left out, in the order Load reads: month and day of the start, then of the
    // end.
    const std::string date = std::to_string(holiday.start.month) + " " + std::to_string(holiday.start.day) +
                             " " + std::to_string(holiday.end.month) + " " + std::to_string(holiday.end.day);
    const bool saved = m_store.SetString(id, Key::Name, holiday.name) &&
                       m_store.SetString(id, Key::Date, date) &&
                       m_store.SetULong(id, Key::Calendar, holiday.calendar & 0x0Fu);
    m_store.GetStdString(id, Key::Name, storedName);
    if (!saved) refusal = Forms::StoreBusy();
    return saved;
}

// The name is taken as given, without a search for a free one.
uint32_t CHolidayForm::Create(const std::string& name, const Date& today, std::string& storedName) {
    CLPSingleLock lock;
    if (!LockStore(lock, "CTimeManagementPage::OnAddHoliday")) return 0;
    const uint32_t id = m_store.CreateRecord(RecordType::Holiday);
    if (id == 0) return 0;
    // Complete at once, so that a Cancel leaves a record every later OK accepts.
    const Holiday holiday{name, true, today, today, 1};
    Forms::Refusal refusal;
    if (!Save(id, holiday, {}, refusal, storedName)) {
        m_store.RemoveObject(id);
        return 0;
    }
    return id;
}

// True when the record is gone afterwards, even if it was missing before the call.
bool RemoveTimeRecord(CCache& store, uint32_t id) {
    // Under one hold of the lock: a record that is still there after a failed removal is told as
    // such, never taken for one already gone.
    CLPSingleLock lock;
    if (!LockStore(lock, "CTimeManagementPage::RemoveRow")) return false;
    return store.RemoveObject(id) || !store.Exists(id);
}

}  // namespace TimeForm
