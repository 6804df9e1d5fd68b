#!/usr/bin/python3
"""Checks a store saved by the time-management page test: check_time_frames.py STORE.

The time frames and holidays are read from the file with the independent store reader; then
the test kit (CORVEL_TESTKIT) builds the RF master's image from the same file for a common and
a leap year, and the layout reader of test_image_build.py must find the time-zone words and
the holiday bits that python3's calendar gives for those years. Exit 0 when all agree."""
import calendar
import datetime
import os
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import storereader  # noqa: E402
import test_image_build  # noqa: E402

# What the page test edits and keeps: name -> (TimeStart, TimeEnd, Days, Holidays).
FRAMES = {
    b"Office": (28800, 63000, 0b0111110, 5),  # 08:00:00 to 17:30:00, Monday to Friday, calendars 1, 3
    b"TZ_1": (0, 86399, 127, 0),              # a new row left as it came
}
# name -> (Date, Calendar)
HOLIDAYS = {
    b"May": (b"5 1 5 3", 3),
    b"Year end": (b"12 24 1 2", 1),
    b"Leap day": (b"2 29 3 1", 8),
}


def expected_bitmap(year):
    """{(month, day): calendar bits} of the holidays in the year, from python3's calendar."""
    days = {}
    for date, types in HOLIDAYS.values():
        m1, d1, m2, d2 = map(int, date.split())

        def exists(m, d):
            return d <= calendar.monthrange(year, m)[1]

        if not exists(m1, d1) or not exists(m2, d2):
            continue  # a date the year lacks (29 February): the holiday is left out that year
        spans = [((m1, d1), (m2, d2))]
        if (m2, d2) < (m1, d1):
            spans = [((m1, d1), (12, 31)), ((1, 1), (m2, d2))]
        for (sm, sd), (em, ed) in spans:
            day, last = datetime.date(year, sm, sd), datetime.date(year, em, ed)
            while day <= last:
                days[(day.month, day.day)] = days.get((day.month, day.day), 0) | types
                day += datetime.timedelta(days=1)
    return days


def main(path):
    with open(path, "rb") as f:
        records = storereader.read_store(f.read())
    value = storereader.value
    frames = storereader.records_of_type(records, b"LPTimeZone")
    got = {value(r, b"Name"): tuple(int(value(r, k)) for k in (b"TimeStart", b"TimeEnd", b"Days", b"Holidays"))
           for r in frames.values()}
    assert got == FRAMES, f"time frames in the store: {got}"
    holidays = storereader.records_of_type(records, b"Holiday")
    got = {value(r, b"Name"): (value(r, b"Date"), int(value(r, b"Calendar"))) for r in holidays.values()}
    assert got == HOLIDAYS, f"holidays in the store: {got}"
    masters = storereader.records_of_type(records, b"Ravik RF RDR")
    assert len(masters) == 1, f"one RF master expected: {list(masters)}"
    master = int(next(iter(masters)))

    for year in (2025, 2028):
        assert calendar.isleap(year) == (year == 2028)
        image = test_image_build.read_rf(test_image_build.build(master, year, store=path))
        zones = sorted(z[1:] for z in image["zones"])
        want = sorted((start, days, end, cals) for start, end, days, cals in FRAMES.values())
        assert zones == want, f"{year}: time-zone words {zones}, expected {want}"
        bitmap = expected_bitmap(year)
        assert image["holidays"] == bitmap, f"{year}: holiday bits {image['holidays']}, expected {bitmap}"
        assert ((2, 29) in bitmap) == calendar.isleap(year)
    print("time frames and holidays agree in the store file and in the image")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or not test_image_build.KIT:
        print("usage: CORVEL_TESTKIT=kit check_time_frames.py STORE", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
