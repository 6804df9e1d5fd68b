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

    def saved_badges(self, path):
        with open(path, "rb") as f:
            records = storereader.read_store(f.read())
        return {fields[b"neuron"][1]: fields[b"name"][1] for fields in records.values()
                if fields.get(b"programid", [b"", b""])[1] == b"RavikBadge"}

    def test_what_is_imported_is_what_python_reads(self):
        """Every line accepted is imported as python3's csv module reads it; lines that cannot
        be a badge (id 0, no name, control characters, a cell's line break, a line of a million
        commas) are skipped."""
        rows = [["Zero", "0"], ["Zeros", "000000000000"], ["", "00C1"], ["Esc\x1bX", "00C2"],
                ["Del\x7fX", "00C3"], ["Soh\x01X", "00C4"], ["Line\nBreak", "00C5"], ["Cr\rX", "00C6"],
                ["Note", "00C7", "two\nlines"], ['Say "hi", twice', " 00c8 "], ["Plain", "00C9", "x"],
                ["Tail\"quote", "00CA"], ["Stored again", "aa"], ["Dup", "00C9"]]
        csv_path = self.path("list.csv")
        with open(csv_path, "w", newline="", encoding="cp1252") as f:
            writer = csv.writer(f)
            writer.writerows(rows[:5])
            f.write("," * 1000000 + "\r\n")
            f.write('"open,00CB\r\nstill open",00CC\r\n')
            writer.writerows(rows[5:])
        result = kit("import-csv", self.store, csv_path, self.path("out.txt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = {b"0000000000AA": b"Stored"}
        with open(csv_path, newline="", encoding="cp1252") as f:
            reader = csv.reader(f)
            last = 0
            for record in reader:
                one_line = reader.line_num == last + 1
                last = reader.line_num
                if len(record) < 2 or not one_line:
                    continue
                name, rfid = record[0], record[1].strip(" \t")
                if not name or any(ord(c) < 0x20 or ord(c) == 0x7F for c in name):
                    continue
                if not (0 < len(rfid) <= 12) or any(c not in "0123456789abcdefABCDEF" for c in rfid):
                    continue
                neuron = b"%012X" % int(rfid, 16)
                if int(rfid, 16) != 0 and neuron not in expected:
                    expected[neuron] = name.encode("cp1252")
        self.assertEqual(self.saved_badges(self.path("out.txt")), expected)
        self.assertEqual(set(expected), {b"0000000000AA", b"0000000000C8", b"0000000000C9", b"0000000000CA"})
        with open(csv_path, "rb") as f:
            lines = f.read().count(b"\n")
        self.assertEqual(result.stdout, b"imported 3\nskipped %d\n" % (lines - 3))

    def test_refused_files_leave_the_store_as_it_was(self):
        """Files that are no CSV text (a workbook, a named pipe, a folder, a link loop, UTF-16)
        are refused with their reason and write nothing."""
        import xlwt
        book = xlwt.Workbook()
        book.add_sheet("Badges").write(0, 0, "Name")
        book.save(self.path("book.xls"))
        os.mkfifo(self.path("pipe.csv"))
        os.mkdir(self.path("folder.csv"))
        os.symlink(self.path("loop.csv"), self.path("loop.csv"))
        with open(self.store, "rb") as f:
            before = f.read()
        for name, reason in [("book.xls", "is an .xls workbook, not CSV text"),
                             ("pipe.csv", "cannot be read"), ("folder.csv", "cannot be read"),
                             ("loop.csv", "cannot be read")]:
            result = subprocess.run([KIT, "import-csv", self.store, self.path(name), self.path("o")],
                                    capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 1, name)
            line = result.stderr.decode()
            self.assertTrue(line.startswith("corvel-testkit: ") and line.count("\n") == 1, line)
            if reason == "cannot be read":
                self.assertIn("cannot read %s: Error in opening file: " % self.path(name), line)
            else:
                self.assertIn(reason, line)
            self.assertFalse(os.path.exists(self.path("o")))
            with open(self.store, "rb") as f:
                self.assertEqual(f.read(), before)

    def test_refused_files_and_stores(self):
        with open(self.path("utf16.csv"), "w", encoding="utf-16") as f:
            f.write("Ann,01\r\n")
        for args, line in [
            (("import-csv", self.store, self.path("utf16.csv"), self.path("o")),
             b"corvel-testkit: the file %s holds NUL bytes\n" % self.path("utf16.csv").encode()),
            (("import-csv", self.store, self.path("none.csv"), self.path("o")),
             b"corvel-testkit: cannot read %s: Error in opening file: No such file or directory\n"
             % self.path("none.csv").encode()),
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
