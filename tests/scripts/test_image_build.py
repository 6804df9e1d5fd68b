#!/usr/bin/python3
"""Builds the RF reader and ESPA interface images of the fixture stores with the test kit and
decodes them with an independent reader written from the layout tables."""
import calendar
import datetime
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest

KIT = os.environ.get("CORVEL_TESTKIT", "")
SRC = os.environ.get("CORVEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
STORE = os.path.join(SRC, "tests", "fixtures", "image", "store.lpdb")
STALE_STORE = os.path.join(SRC, "tests", "fixtures", "image", "stale.lpdb")
IMAGE_SIZE = 130536

RF_MASTER, ESPA_MASTER = 1001, 1070


def u32(b, off):
    return struct.unpack_from("<I", b, off)[0]


def fixed(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def read_common(b):
    """Magic, time zones, holiday bitmap: the same in both layouts."""
    img = {"magic": u32(b, 0), "zones": [], "holidays": {}}
    for n in range(16):
        w0, w1 = struct.unpack_from("<II", b, 4 + 8 * n)
        if w0 == 0 and w1 == 0:
            continue
        img["zones"].append((n, w0 >> 8, w0 & 0xFF, w1 & 0xFFFFFF, w1 >> 24))
    for m in range(1, 13):
        for d in range(1, 32):
            byte = b[132 + (m - 1) * 16 + (d - 1) // 2]
            types = (byte >> 4) if d % 2 else (byte & 0x0F)
            if types:
                img["holidays"][(m, d)] = types
    return img


def read_devices(b, count_off, table_off):
    count = u32(b, count_off)
    out = []
    for n in range(count):
        dev_id, flags, name, type_code, lf = struct.unpack_from("<IB19sHH", b, table_off + 28 * n)
        assert name[18] == 0, "device names are always NUL-terminated"
        out.append((dev_id, flags, fixed(name), type_code, lf))
    return out


def read_inputs(b, off):
    out = []
    for n in range(32):
        dev, mask, number, z0, z1, z2 = struct.unpack_from("<IIBBBB", b, off + 12 * n)
        out.append((dev, mask, number))
    return out


def read_triggers(b, count_off, table_off, msg_off, hold_off):
    count = u32(b, count_off)
    out = []
    for n in range(count):
        ev, data, tz, actions, source = struct.unpack_from("<BBHII", b, table_off + 12 * n)
        msg = b[msg_off + 20 * n: msg_off + 20 * n + 20]
        hold = struct.unpack_from("<H", b, hold_off + 2 * n)[0]
        out.append((ev, data, tz, actions, source, msg, hold))
    return out


def read_names(b, count):
    return [b[65536 + 13 * n: 65536 + 13 * n + 13] for n in range(count)]


def read_expiries(b, off):
    return [struct.unpack_from("<II", b, off + 8 * n) for n in range(128)]


def read_rf(b):
    img = read_common(b)
    img["actions"] = [struct.unpack_from("<IBBHI", b, 324 + 12 * n) for n in range(32)]
    img["members"] = [struct.unpack_from("<II", b, 708 + 8 * n) for n in range(16)]
    img["triggers"] = read_triggers(b, 836, 840, 64432, 65072)
    img["expiries"] = read_expiries(b, 1224)
    img["inputs"] = read_inputs(b, 2248)
    count = u32(b, 2632)
    img["badges"] = [struct.unpack_from("<III", b, 2636 + 12 * n) for n in range(count)]
    img["names"] = read_names(b, count)
    img["devices"] = read_devices(b, 62636, 62640)
    img["reserved"] = b[65136:65536]
    return img


def read_espa(b):
    img = read_common(b)
    img["pagers"] = [struct.unpack_from("<I2sHI", b, 324 + 12 * n) for n in range(512)]
    img["members"] = [struct.unpack_from("<II", b, 6468 + 8 * n) for n in range(408)]
    img["triggers"] = read_triggers(b, 9732, 9736, 62736, 63376)
    img["expiries"] = read_expiries(b, 10120)
    img["inputs"] = read_inputs(b, 11144)
    count = u32(b, 11528)
    img["badges"] = [struct.unpack_from("<II", b, 11532 + 8 * n) for n in range(count)]
    img["names"] = read_names(b, count)
    img["devices"] = read_devices(b, 51532, 51536)
    img["reserved"] = b[63440:65536]
    return img


def packed(year, month, day, hour, minute, second):
    return ((year - 2000) & 63) | ((month - 1) & 15) << 6 | (day & 31) << 10 | (hour & 31) << 15 \
        | (minute & 63) << 20 | (second & 63) << 26


def expected_holidays(year):
    """The fixture's holidays, computed with the calendar module for one year."""
    days = {}

    def mark(start, end, types):
        d = start
        while d <= end:
            days[(d.month, d.day)] = days.get((d.month, d.day), 0) | types
            d += datetime.timedelta(days=1)

    # 24 Dec - 2 Jan crosses the year end: both of its parts in the same year's bitmap.
    mark(datetime.date(year, 12, 24), datetime.date(year, 12, 31), 1)
    mark(datetime.date(year, 1, 1), datetime.date(year, 1, 2), 1)
    mark(datetime.date(year, 2, 27), datetime.date(year, 3, 2), 2)
    mark(datetime.date(year, 1, 30), datetime.date(year, 2, 2), 12)
    return days


def build(master, year=None, store=STORE):
    out = tempfile.NamedTemporaryFile(suffix=".bin", delete=False).name
    env = dict(os.environ)
    if year:
        env["CORVEL_IMAGE_YEAR"] = str(year)  # the year of the holiday bitmap
    result = subprocess.run([KIT, "build-image", store, str(master), out], capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise AssertionError("build-image failed: " + result.stderr)
    with open(out, "rb") as f:
        data = f.read()
    os.unlink(out)
    return data


class CommonChecks:
    def check_common(self, img, data, year):
        self.assertEqual(len(data), IMAGE_SIZE)
        self.assertEqual(img["magic"], 0xAA55AA55)
        self.assertEqual(data[:4], b"\x55\xAA\x55\xAA")
        self.assertEqual(img["holidays"], expected_holidays(year))
        self.assertEqual(set(img["reserved"]), {0})


class RfImage(unittest.TestCase, CommonChecks):
    @classmethod
    def setUpClass(cls):
        cls.year = datetime.date.today().year
        cls.data = build(RF_MASTER)
        cls.img = read_rf(cls.data)

    def test_common_sections(self):
        self.check_common(self.img, self.data, self.year)
        # 08:00-17:30 Monday to Friday (bits 1-5, bit 0 being Sunday) with holiday type 0.
        self.assertEqual(self.img["zones"], [(0, 0, 127, 86399, 0), (1, 8 * 3600, 0b0111110, 17 * 3600 + 1800, 1)])
        self.assertEqual(struct.unpack_from("<II", self.data, 4), (0x7F, 0x1517F))

    def test_leap_year_bitmap(self):
        img = read_rf(build(RF_MASTER, 2028))
        self.assertEqual(img["holidays"], expected_holidays(2028))
        self.assertIn((2, 29), img["holidays"])
        self.assertTrue(calendar.isleap(2028))

    def test_actions(self):
        actions = self.img["actions"]
        self.assertEqual(actions[:5], [
            (0x80000001, 3, 255, 0x2, 2500),        # device group 0, Office frame, 2.5 s
            (0, 250, 255, 0x1, 0),                  # the master, the default frame, 0.0004 s
            (0xC0000000, 254, 0, 0xFFFF, 5000),     # by location, always
            (0x3, 200, 255, 0x1, 0),                # rules in slots 0 and 1 (a skipped rule adds nothing)
            (0xAB34CD56, 252, 255, 0x1, 1000000000),  # one device; 1e+06 s
        ])
        self.assertEqual(set(actions[5:]), {(0, 0, 0, 0, 0)})

    def test_rules(self):
        t = self.img["triggers"]
        self.assertEqual(len(t), 4)
        # A missing action and a missing time frame leave no bit.
        self.assertEqual(t[0], (1, 1, 0x2, 0x1, 0xFFFFFFFF, b"Button1 - Button Dow", 4))
        self.assertEqual(t[1], (3, 0xC4, 0xFFFF, 0, 3, b"Exactly twenty chars", 0))
        self.assertEqual(t[2], (7, 0, 0x1, 0x2, 0, b"Input - Open".ljust(20, b"\0"), 0))
        self.assertEqual(t[3], (5, 1, 0x2, 0, 0x80000001, b"Proximity - Invalid ", 0))

    def test_badges_and_expiries(self):
        # Ascending unsigned ids; names cut at 13 bytes without a NUL; the Invalid Key rule adds nothing.
        self.assertEqual(self.img["badges"], [(0x5, 0x1, 0), (0x10, 0x5, 255), (0xFFFFFFF0, 0x1, 1)])
        self.assertEqual(self.img["names"], [b"Bartholomew-L", b"Alice".ljust(13, b"\0"), b"Carol".ljust(13, b"\0")])
        ex = self.img["expiries"]
        self.assertEqual(ex[0], (0xEBBBFED9, 0))
        self.assertEqual(ex[0][0], packed(2025, 12, 31, 23, 59, 58))
        lt = time.localtime(1709206200)
        self.assertEqual(ex[1], (packed(lt.tm_year, lt.tm_mon, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec), 0))
        self.assertEqual(set(ex[2:]), {(0, 0)})
        self.assertEqual(set(self.data[65536 + 13 * 3:]), {0})

    def test_devices_members_inputs(self):
        self.assertEqual(self.img["devices"], [
            (0xAB34CD56, 0, "Slave device with ", 2, 0),
            (0xB03, 0, "LF Master", 9, 0x2A),
            (0, 0, "Master One", 0, 0),
            (0, 0, "Standalone", 11, 0xC4),
            (0xAB34CD56, 1, "Door", 2, 0),
            (0xAB34CD56, 1 | 2 << 1, "Window", 2, 0),
        ])
        self.assertEqual(self.img["members"][:3], [(0xAB34CD56, 1), (0xB03, 0), (0, 0)])
        self.assertEqual(set(self.img["members"][3:]), {(0, 0)})
        self.assertEqual(self.img["inputs"][:2], [(0xAB34CD56, 0x4, 0), (0xAB34CD56, 0x4, 2)])
        self.assertEqual(set(self.img["inputs"][2:]), {(0, 0, 0xFF)})


class EspaImage(unittest.TestCase, CommonChecks):
    @classmethod
    def setUpClass(cls):
        cls.year = datetime.date.today().year
        cls.data = build(ESPA_MASTER)
        cls.img = read_espa(cls.data)

    def test_common_sections(self):
        self.check_common(self.img, self.data, self.year)
        self.assertEqual(self.img["zones"], [(0, 0, 127, 86399, 0), (1, 0, 127, 86399, 0),
                                             (2, 8 * 3600, 0b0111110, 17 * 3600 + 1800, 1)])

    def test_pagers(self):
        pagers = self.img["pagers"]
        # "000000001234" is pager 1234 and "000000000010" pager 10 (decimal, never octal);
        # the pager no rule names gets no record.
        self.assertEqual(pagers[:2], [(1234, b"\0\0", 1, 0x3), (10, b"\0\0", 1, 0x1)])
        self.assertEqual(set(pagers[2:]), {(0, b"\0\0", 0, 0)})

    def test_rules(self):
        t = self.img["triggers"]
        self.assertEqual(t, [
            (1, 0, 0x1, 0, 0xFFFFFFFF, b"\0" * 20, 2),  # default frame alone; empty message stays empty
            (7, 1, 0x4, 0, 0x34CD56, b"Alarm input".ljust(20, b"\0"), 0),
            (8, 254, 0, 0, 0x80000001, b"Trouble".ljust(20, b"\0"), 0),
        ])

    def test_badges_inputs_devices(self):
        self.assertEqual(self.img["badges"], [(0x5, 0x3), (0x10, 0x3), (0xFFFFFFF0, 0x2)])
        self.assertEqual(self.img["names"][0], b"Bartholomew-L")
        ex = self.img["expiries"]
        self.assertEqual(ex[0], (0xEBBBFED9, 0))
        lt = time.localtime(1709206200)
        self.assertEqual(ex[1], (packed(lt.tm_year, lt.tm_mon, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec), 0))
        self.assertEqual(set(ex[2:]), {(0, 0)})
        self.assertEqual(self.img["inputs"][0], (0xE5A, 0x2, 1))
        self.assertEqual(set(self.img["inputs"][1:]), {(0, 0, 0xFF)})
        self.assertEqual(self.img["devices"], [
            (0xAB34CD56, 0, "Slave device with ", 2, 0),
            (0xB03, 0, "LF Master", 9, 0x2A),
            (0xA001, 0, "Master One", 0, 0),
            (0, 1 | 1 << 1, "Alarm In", 13, 0),
        ])
        self.assertEqual(self.img["members"][:3], [(0xAB34CD56, 1), (0xB03, 0), (0xA001, 0)])
        self.assertEqual(set(self.img["members"][3:]), {(0, 0)})


def without_stale_inputs(tmp):
    """The stale store with the input pairs of the deleted device 1099 taken out."""
    with open(STALE_STORE) as f:
        text = f.read()
    path = os.path.join(tmp, "store.lpdb")
    with open(path, "w") as f:
        f.write(text.replace("InputDevices=1099 1 ", "InputDevices=").replace("InputDevices=1099 2 ", "InputDevices="))
    return path


class StaleInputsAndSpareFrames(unittest.TestCase):
    """An input pair whose device record is missing refuses the build naming the rule and the
    record; without it, (0, 32) stays any device, and a time frame without an ESPA slot that no
    rule names does not stop the build."""
    FRAMES = [(3600 + n, 62, 7200 + n, 0) for n in range(1, 17)]
    UNUSED = (0, 0, 0xFF)

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.store = without_stale_inputs(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_missing_input_device_is_refused(self):
        for master, rule in ((RF_MASTER, "Inputs"), (ESPA_MASTER, "Alarm")):
            out = os.path.join(self.tmp.name, "out.bin")
            result = subprocess.run([KIT, "build-image", STALE_STORE, str(master), out], capture_output=True,
                                    text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(rule, result.stderr)
            self.assertIn("1099", result.stderr)
            self.assertFalse(os.path.exists(out))

    def test_rf_image(self):
        img = read_rf(build(RF_MASTER, store=self.store))
        self.assertEqual(img["inputs"], [(0, 0x1, 32), (0xD01, 0x1, 0)] + [self.UNUSED] * 30)
        self.assertEqual(img["devices"], [
            (0xD01, 0, "Door unit", 3, 0),
            (0, 0, "Master One", 0, 0),
            (0, 1 | 32 << 1, "", 0xFFFF, 0),
            (0xD01, 1, "Door", 3, 0),
        ])
        self.assertEqual(img["zones"], [(n,) + frame for n, frame in enumerate(self.FRAMES)])
        self.assertEqual(img["triggers"][0][2], 0x1)

    def test_espa_image(self):
        img = read_espa(build(ESPA_MASTER, store=self.store))
        self.assertEqual(img["zones"], [(0, 0, 127, 86399, 0)] +
                         [(n + 1,) + frame for n, frame in enumerate(self.FRAMES[:15])])
        self.assertEqual(img["triggers"][0][2], 0x8000)  # the fifteenth frame, in the last slot
        self.assertEqual(img["inputs"], [(0, 0x1, 32), (0xE5A, 0x1, 1)] + [self.UNUSED] * 30)
        self.assertEqual(img["devices"], [
            (0xD01, 0, "Door unit", 3, 0),
            (0xA001, 0, "Master One", 0, 0),
            (0, 1 | 32 << 1, "", 0xFFFF, 0),
            (0, 1 | 1 << 1, "Alarm In", 13, 0),
        ])


class ExpiryTableFull(unittest.TestCase):
    def test_129th_expiry_names_the_expiry_dates(self):
        records = ["[1]\nLastID=2000\nProgramId=System\n", "[10]\nName=M\nNeuron=00000000A001\nProgramId=Ravik RF RDR\n"]
        badges = range(100, 229)
        for n in badges:
            records.append("[%d]\nExpiry=%d\nNeuron=%012X\nProgramId=RavikBadge\n" % (n, 1700000000 + n, n))
        records.append("[20]\nEvent=6\nMaster=10\nObjects=%s\nProgramId=LPTrigger\n" % " ".join(map(str, badges)))
        with tempfile.TemporaryDirectory() as tmp:
            store, out = os.path.join(tmp, "store.lpdb"), os.path.join(tmp, "out.bin")
            with open(store, "w") as f:
                f.write("\n".join(records))
            result = subprocess.run([KIT, "build-image", store, "10", out], capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertEqual(result.stderr, "corvel-testkit: Fail to build image. Number of expiry dates can't exceed 128.\n")
            self.assertFalse(os.path.exists(out))
            # 128 distinct dates fit.
            records[-1] = records[-1].replace(" 228", "")
            with open(store, "w") as f:
                f.write("\n".join(records))
            result = subprocess.run([KIT, "build-image", store, "10", out], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    if not KIT or not os.access(KIT, os.X_OK):
        print("CORVEL_TESTKIT must name the test kit", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
