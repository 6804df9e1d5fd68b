#!/usr/bin/python3
"""The test kit's import-csv: an office suite's badge list (python3's csv module, quoted only where
needed, CRLF) imported into a copy of a store; the badges read back by the independent store
reader; then the image of a master whose rule names the all-badges group holds the imported ids."""
import csv
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import storereader  # noqa: E402
from test_image_build import read_rf  # noqa: E402

KIT = os.environ.get("CORVEL_TESTKIT", "")

STORE = "\r\n".join([
    "[1]", "LastID=2000", "ProgramId=System", "",
    "[10]", "Name=Master", "Neuron=00000000A001", "ProgramId=Ravik RF RDR", "",
    "[11]", "IsAll=1", "MembersPID=RavikBadge", "Name=All Badges", "ProgramId=Group", "",
    "[12]", "Expiry=255", "Name=Stored", "Neuron=0000000000AA", "ProgramId=RavikBadge", "",
    "[20]", "Event=6", "Master=10", "Name=Any badge", "Objects=11", "ProgramId=LPTrigger", "",
]) + "\r\n"


def kit(*args):
    return subprocess.run([KIT] + list(args), capture_output=True)


class ImportCsv(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.store = os.path.join(self.dir, "LPDB.txt")
        with open(self.store, "w", newline="") as f:
            f.write(STORE)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_imported_badges_reach_the_image(self):
        with open(self.path("list.csv"), "w", newline="", encoding="utf-8-sig") as f:
            csv.writer(f).writerows([["Name", "RFID"], ["M\u00fcller, Anna", " 00a1b2c3 "], ["Bob", "80001234"],
                                     ["Dup", "aa"], ["Short"], ["Zed", "123456789ABC", "note"]])
        result = kit("import-csv", self.store, self.path("list.csv"), self.path("out.txt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"imported 3\nskipped 3\n")
        with open(self.path("out.txt"), "rb") as f:
            records = storereader.read_store(f.read())
        badges = {fields[b"neuron"][1]: fields[b"name"][1] for fields in records.values()
                  if fields.get(b"programid", [b"", b""])[1] == b"RavikBadge"}
        self.assertEqual(badges, {b"0000000000AA": b"Stored", b"000000A1B2C3": b"M\xfcller, Anna",
                                  b"000080001234": b"Bob", b"123456789ABC": b"Zed"})
        image = self.path("image.bin")
        result = kit("build-image", self.path("out.txt"), "10", image)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(image, "rb") as f:
            ids = {entry[0] for entry in read_rf(f.read())["badges"]}
        self.assertTrue({0xA1B2C3, 0x80001234, 0x456789ABC & 0xFFFFFFFF, 0xAA} <= ids, ids)

    def test_refused_files_and_stores(self):
        with open(self.path("utf16.csv"), "w", encoding="utf-16") as f:
            f.write("Ann,01\r\n")
        for args, line in [
            (("import-csv", self.store, self.path("utf16.csv"), self.path("o")),
             b"corvel-testkit: the file %s holds NUL bytes\n" % self.path("utf16.csv").encode()),
            (("import-csv", self.store, self.path("none.csv"), self.path("o")),
             b"corvel-testkit: cannot read %s: Error in opening file\n" % self.path("none.csv").encode()),
            (("import-csv", self.path("nostore"), self.path("utf16.csv"), self.path("o")),
             b"corvel-testkit: cannot load store %s\n" % self.path("nostore").encode()),
        ]:
            result = kit(*args)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr, line)
            self.assertFalse(os.path.exists(self.path("o")))


if __name__ == "__main__":
    if not KIT or not os.access(KIT, os.X_OK):
        print("CORVEL_TESTKIT must name the test kit", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
