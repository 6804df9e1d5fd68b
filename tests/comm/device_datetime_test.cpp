// The date and time the devices are given, in the local time zone, across daylight-saving changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "comm/ngdevice.h"

namespace {

class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
    }
    ~ZoneGuard() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(DeviceDateTime, LocalTimeAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        std::time_t utc;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        // Tuesday 5 March 2024, 14:07:09 in Berlin (UTC+1).
        {"Europe/Berlin", 1709644029, "03/05/2024 2", "14:07:09"},
        // Spring forward on Sunday 31 March 2024: 01:59:59 CET is followed by 03:00:00 CEST.
        {"Europe/Berlin", 1711846799, "03/31/2024 0", "01:59:59"},
        {"Europe/Berlin", 1711846800, "03/31/2024 0", "03:00:00"},
        // Fall back on Sunday 27 October 2024: 02:59:59 CEST, then 02:00:00 CET again.
        {"Europe/Berlin", 1729990799, "10/27/2024 0", "02:59:59"},
        {"Europe/Berlin", 1729990800, "10/27/2024 0", "02:00:00"},
        // The zone is read from the environment at each request.
        {"America/New_York", 1709644029, "03/05/2024 2", "08:07:09"},
        {"UTC", 1709596800, "03/05/2024 2", "00:00:00"},
        // New Year's Eve across a date line.
        {"Pacific/Auckland", 1704020399, "12/31/2023 0", "23:59:59"},
        {"Pacific/Auckland", 1704020400, "01/01/2024 1", "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.utc));
        ZoneGuard zone(c.zone);
        EXPECT_EQ(RavikNG::FormatRequestDate(c.utc), c.date);
        EXPECT_EQ(RavikNG::FormatRequestTime(c.utc), c.time);
    }
}

}  // namespace
