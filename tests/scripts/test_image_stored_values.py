#!/usr/bin/python3
"""Stored values that an image cannot hold as they are, through the test kit on saved stores.

build-image refuses a store whose rules name a badge with id 0 in its low 32 bits or an id that
is not hexadecimal digits alone, an expiry outside 2000-2063, a time frame the image cannot hold,
a device without id, with an id of all ones or two devices the image cannot tell apart, an LF id
past a byte or reserved, an object that is no badge, or whose hold time, event data, action port
or action is past its field or not a number, or a holiday on no day: non-zero exit,
one line naming them, no image, the store file unchanged. What no rule names is left out, a
badge without "Expiry" gets none; the image read with the independent layout reader holds what
the store holds, and import-image takes it back as it was."""
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import storereader  # noqa: E402
import test_image_build as layout  # noqa: E402

KIT = os.environ.get("CORVEL_TESTKIT", "")
RF, ESPA, OTHER_RF = 10, 11, 12

JUNE_2000, JUNE_2063, JUNE_2064, JUNE_1999 = 959817600, 2947881600, 2979504000, 928195200


def store_text(records):
    """A store file of {id: {key: value}} records after the system record."""
    out = ["[1]\nLastID=2000\nProgramId=System\n"]
    for rid, fields in records.items():
        out.append("[%d]\n" % rid + "".join("%s=%s\n" % kv for kv in fields.items()))
    return "\n".join(out)


def site(rule_fields, espa=False, extra=None):
    """Two RF masters, an ESPA master and the rule of one kind with the given fields."""
    records = {
        RF: {"Name": "Reader", "Neuron": "00000000A001", "ProgramId": "Ravik RF RDR"},
        ESPA: {"Name": "Pager link", "Neuron": "00000000E001", "ProgramId": "Ravik ESPA"},
        OTHER_RF: {"Name": "Second", "Neuron": "00000000A002", "ProgramId": "Ravik RF RDR"},
        20: {"Name": "Door", "MasterId": RF, "Neuron": "000000000D01", "ProgramId": "Ravik RF Slave"},
    }
    records.update(extra or {})
    rule = {"Name": "Door rule", "Event": 1, "Master": ESPA if espa else RF,
            "ProgramId": "EspaLPTrigger" if espa else "LPTrigger"}
    rule.update(rule_fields)
    records[90] = rule
    return records


def kit(*args):
    return subprocess.run([KIT, *args], capture_output=True, text=True, errors="replace")


class Refusals(unittest.TestCase):
    CASES = [
        ("badge id 0", {"Objects": 30}, {30: {"Name": "Zoe", "Neuron": "100000000000", "ProgramId": "RavikBadge"}},
         ["Zoe", "100000000000"]),
        ("expiry 2064", {"Objects": 30},
         {30: {"Name": "Zoe", "Neuron": "000000000031", "Expiry": JUNE_2064, "ProgramId": "RavikBadge"}},
         ["Zoe", "2000 to 2063"]),
        ("expiry 1999", {"Objects": 30},
         {30: {"Name": "Zoe", "Neuron": "000000000031", "Expiry": JUNE_1999, "ProgramId": "RavikBadge"}},
         ["Zoe", "2000 to 2063"]),
        ("empty time frame", {"TimeZone": 40},
         {40: {"Name": "Never", "ProgramId": "LPTimeZone"}}, ["Door rule", "Never"]),
        ("start past the day", {"TimeZone": 40},
         {40: {"Name": "Late", "TimeStart": 16777216, "TimeEnd": 100, "Days": 1, "ProgramId": "LPTimeZone"}},
         ["Door rule", "Late", "16777216"]),
        ("slave without id", {"Devices": 21},
         {21: {"Name": "Blank", "MasterId": RF, "Neuron": "000000000000", "ProgramId": "Ravik RF Slave"}},
         ["Door rule", "Blank"]),
        # Slaves of two masters whose ids differ above the low 24 (ESPA) and 32 (RF) bits.
        ("device twins", {"Devices": 22},
         {21: {"Name": "Lower", "MasterId": RF, "Neuron": "000000ABCDEF", "ProgramId": "Ravik RF Slave"},
          22: {"Name": "Upper", "MasterId": OTHER_RF, "Neuron": "000100ABCDEF", "ProgramId": "Ravik RF Slave"}},
         ["Door rule", "Upper", "Lower"]),
        # Cut to fit, these would hold the rule for 0 s and fire it for event data 0 and 255.
        ("hold time 65536", {"TimeRequired": 65536}, {}, ["Door rule", "TimeRequired", "65536"]),
        ("event data 256", {"EventData": 256}, {}, ["Door rule", "EventData", "256"]),
        ("event data -1", {"EventData": -1}, {}, ["Door rule", "EventData", "-1"]),
        # Read as 0 (Button Up for Button Down), cut to another unit's LF id, written as "any
        # device", left out of the badge table, or written into it though no badge.
        ("event data 0x1", {"EventData": "0x1"}, {}, ["Door rule", "EventData", "0x1"]),
        ("LF id 1a5", {"Event": 3, "Devices": 23},
         {23: {"Name": "LF bus", "MasterId": RF, "Neuron": "000000000D03", "LFId": "1a5",
               "ProgramId": "Ravik LF Master"}}, ["Door rule", "LF bus", "1a5"]),
        ("reserved LF id", {"Event": 3, "Devices": 24},
         {24: {"Name": "Tag", "Neuron": "00000000005C", "ProgramId": "Ravik LF"}}, ["Door rule", "Tag", "5C"]),
        ("device id FFFFFFFF", {"Devices": 21},
         {21: {"Name": "Ghost", "MasterId": RF, "Neuron": "0000FFFFFFFF", "ProgramId": "Ravik RF Slave"}},
         ["Door rule", "Ghost", "FFFFFFFF"]),
        ("badge id +1234", {"Objects": 30}, {30: {"Name": "Zoe", "Neuron": "+1234", "ProgramId": "RavikBadge"}},
         ["Zoe", "+1234"]),
        ("pager as object", {"Objects": 33}, {33: {"Name": "Nurse", "Neuron": "000000001234",
                                                   "ProgramId": "Ravik ESPA Pager"}}, ["Door rule", "Nurse"]),
        ("holiday on no day", {}, {34: {"Name": "Feast", "Date": "2 30 2 31", "Calendar": 1,
                                        "ProgramId": "Holiday"}}, ["Feast", "2 30 2 31"]),
    ]

    # An action's port and action are one byte (port 257 was written as port 1); RF images only.
    ACTIONS = [("port 257", {"Port": 257, "Action": 255}, ["Buzz", "Port", "257"]),
               ("action 300", {"Port": 3, "Action": 300}, ["Buzz", "Action", "300"])]

    def test_refused_builds_write_nothing_and_keep_the_store(self):
        with tempfile.TemporaryDirectory() as tmp:
            store, out = os.path.join(tmp, "store.lpdb"), os.path.join(tmp, "out.bin")
            for name, rule, extra, named in self.CASES:
                for espa in (False, True):
                    with self.subTest(name, espa=espa):
                        with open(store, "w", encoding="cp1252") as f:
                            f.write(store_text(site(rule, espa, extra)))
                        with open(store, "rb") as f:
                            before = hashlib.sha256(f.read()).hexdigest()
                        result = kit("build-image", store, str(ESPA if espa else RF), out)
                        self.assertNotEqual(result.returncode, 0)
                        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                        for part in named:
                            self.assertIn(part, result.stderr)
                        self.assertFalse(os.path.exists(out))
                        with open(store, "rb") as f:
                            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), before)

    def test_refused_actions(self):
        with tempfile.TemporaryDirectory() as tmp:
            store, out = os.path.join(tmp, "store.lpdb"), os.path.join(tmp, "out.bin")
            for name, fields, named in self.ACTIONS:
                with self.subTest(name):
                    action = {"Name": "Buzz", "Master": RF, "ProgramId": "LPOutput"}
                    action.update(fields)
                    with open(store, "w", encoding="cp1252") as f:
                        f.write(store_text(site({}, False, {50: action})))
                    result = kit("build-image", store, str(RF), out)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                    for part in named:
                        self.assertIn(part, result.stderr)
                    self.assertFalse(os.path.exists(out))


class WhatTheStoreHolds(unittest.TestCase):
    """Frames and a slave no rule names are left out; expiries are written as stored and come
    back through import-image as they were."""
    EXTRA = {
        21: {"Name": "Blank", "MasterId": RF, "Neuron": "000000000000", "ProgramId": "Ravik RF Slave"},
        30: {"Name": "Old", "Neuron": "000000000031", "ProgramId": "RavikBadge"},  # no Expiry field
        31: {"Name": "First", "Neuron": "000000000032", "Expiry": JUNE_2000, "ProgramId": "RavikBadge"},
        32: {"Name": "Last", "Neuron": "000000000033", "Expiry": JUNE_2063, "ProgramId": "RavikBadge"},
        40: {"Name": "Never", "ProgramId": "LPTimeZone"},
        41: {"Name": "Late", "TimeEnd": 90000, "Days": 1, "ProgramId": "LPTimeZone"},
        42: {"Name": "Office", "TimeStart": 3600, "TimeEnd": 7200, "Days": 62, "Holidays": 1,
             "ProgramId": "LPTimeZone"},
    }
    RULE = {"Objects": "30 31 32", "TimeZone": 42}

    def build(self, tmp, espa):
        store, out = os.path.join(tmp, "store.lpdb"), os.path.join(tmp, "out.bin")
        with open(store, "w", encoding="cp1252") as f:
            f.write(store_text(site(self.RULE, espa, self.EXTRA)))
        result = kit("build-image", store, str(ESPA if espa else RF), out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read(), out

    @staticmethod
    def packed(seconds):
        t = time.localtime(seconds)
        return layout.packed(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)

    def test_rf_image_and_its_import(self):
        with tempfile.TemporaryDirectory() as tmp:
            data, image = self.build(tmp, False)
            img = layout.read_rf(data)
            self.assertEqual(img["zones"], [(0, 3600, 62, 7200, 1)])
            self.assertEqual(img["triggers"][0][2], 0x1)
            self.assertEqual(img["badges"], [(0x31, 0x1, 255), (0x32, 0x1, 0), (0x33, 0x1, 1)])
            self.assertEqual(img["expiries"][:3], [(self.packed(JUNE_2000), 0), (self.packed(JUNE_2063), 0), (0, 0)])
            # The slave with id, then the master; no entry of the slave without id.
            self.assertEqual([(d[0], d[2]) for d in img["devices"]], [(0xD01, "Door"), (0, "Reader")])
            self.assertEqual(img["members"][:2], [(0xD01, 0), (0, 0)])

            empty, imported = os.path.join(tmp, "empty.lpdb"), os.path.join(tmp, "imported.lpdb")
            with open(empty, "w") as f:
                f.write(store_text({RF: {"Name": "Reader", "Neuron": "00000000A001", "ProgramId": "Ravik RF RDR"}}))
            result = kit("import-image", empty, str(RF), image, imported, "--rules", "--badges", "--badge-names")
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(imported, "rb") as f:
                records = storereader.read_store(f.read())
            badges = storereader.records_of_type(records, b"RavikBadge")
            expiry = {storereader.value(r, b"Name"): int(storereader.value(r, b"Expiry")) for r in badges.values()}
            self.assertEqual(expiry, {b"Old": 255, b"First": JUNE_2000, b"Last": JUNE_2063})

    def test_espa_image(self):
        with tempfile.TemporaryDirectory() as tmp:
            img = layout.read_espa(self.build(tmp, True)[0])
            self.assertEqual(img["zones"], [(0, 0, 127, 86399, 0), (1, 3600, 62, 7200, 1)])
            self.assertEqual(img["triggers"][0][2], 0x2)
            self.assertEqual(img["badges"], [(0x31, 0x1), (0x32, 0x1), (0x33, 0x1)])
            self.assertEqual(img["expiries"][:3], [(self.packed(JUNE_2000), 0), (self.packed(JUNE_2063), 0), (0, 0)])
            self.assertNotIn(0, [d[0] for d in img["devices"]])
            self.assertEqual(sorted(d[2] for d in img["devices"]), ["Door", "Reader", "Second"])


class ValuesAtTheirLimits(unittest.TestCase):
    """A hold time of 65535 and event data 255, the most the image holds, are written as stored."""

    def test_both_builders(self):
        with tempfile.TemporaryDirectory() as tmp:
            store, out = os.path.join(tmp, "store.lpdb"), os.path.join(tmp, "out.bin")
            for espa, read in ((False, layout.read_rf), (True, layout.read_espa)):
                with self.subTest(espa=espa):
                    with open(store, "w", encoding="cp1252") as f:
                        f.write(store_text(site({"Event": 7, "TimeRequired": 65535, "EventData": 255}, espa)))
                    result = kit("build-image", store, str(ESPA if espa else RF), out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(out, "rb") as f:
                        event, data, _, _, _, _, hold = read(f.read())["triggers"][0]
                    self.assertEqual((event, data, hold), (7, 255, 65535))


if __name__ == "__main__":
    if not KIT or not os.access(KIT, os.X_OK):
        print("CORVEL_TESTKIT must name the test kit", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
