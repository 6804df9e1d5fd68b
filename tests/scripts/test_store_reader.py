#!/usr/bin/python3
"""Checks the store file the store saves against the independent reader of storereader.py.

Reads a store file as the format describes it, predicts what the store holds after a load
(the fields a load reads are added empty; "Neuron" values are padded; backslash-n becomes a
line feed) and checks that the file the store saves holds exactly that, in the saved form:
CR LF lines, records in byte-wise order of their ids, fields in key order without letter case,
one empty line after each record.
"""
import os
import random
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from storereader import fold, read_store  # noqa: E402

TESTKIT = os.environ["CORVEL_TESTKIT"]
SOURCE = os.environ["CORVEL_SOURCE_DIR"]


def check_saved_form(data):
    assert data.endswith(b"\r\n") or data == b"", "saved file must end with a line end"
    body = data[:-2] if data else b""
    lines = body.split(b"\r\n") if data else []
    assert all(b"\n" not in line and b"\r" not in line for line in lines), "every line ends in CR LF"
    ids, keys, in_record = [], [], False
    for line in lines:
        if not in_record:
            assert line.startswith(b"[") and line.endswith(b"]"), f"record head expected: {line!r}"
            ids.append(line[1:-1])
            keys, in_record = [], True
        elif line == b"":
            in_record = False
        else:
            key = line.split(b"=", 1)[0]
            assert not keys or fold(keys[-1]) < fold(key), f"fields out of order: {keys[-1]!r} {key!r}"
            keys.append(key)
    assert not in_record, "the last record must end with an empty line"
    assert ids == sorted(ids), f"records out of byte-wise order: {ids}"


def roundtrip(data, workdir, name):
    source = os.path.join(workdir, name + ".in")
    target = os.path.join(workdir, name + ".out")
    with open(source, "wb") as f:
        f.write(data)
    subprocess.run([TESTKIT, "store-roundtrip", source, target], check=True)
    with open(target, "rb") as f:
        return f.read()


def check(data, workdir, name):
    saved = roundtrip(data, workdir, name)
    check_saved_form(saved)
    expected, got = read_store(data), read_store(saved)
    assert got == expected, f"{name}: saved store differs from the loaded one"
    # Saving what was saved changes nothing.
    assert roundtrip(saved, workdir, name + "-again") == saved, f"{name}: second save differs"


def check_failures(workdir):
    """A load or save failure: exit 1 with a one-line reason, and nothing written."""
    good = os.path.join(workdir, "good.in")
    with open(good, "wb") as f:
        f.write(b"[1]\r\nProgramId=System\r\n")
    unreadable = os.path.join(workdir, "folder.in")
    os.mkdir(unreadable)
    for name, args in [("unreadable input", [unreadable, os.path.join(workdir, "never.out")]),
                       ("output in a missing folder", [good, os.path.join(workdir, "missing", "x.out")])]:
        run = subprocess.run([TESTKIT, "store-roundtrip"] + args, capture_output=True)
        assert run.returncode == 1, f"{name}: exit code {run.returncode}"
        assert run.stderr.count(b"\n") == 1 and run.stderr.strip(), f"{name}: reason {run.stderr!r}"
        assert not os.path.exists(args[1]), f"{name}: {args[1]} was written"
    # A file that is not empty but holds no store record is refused as the program refuses it,
    # and keeps its bytes also when it is the output.
    for name, data in [("notes", b"; a note\r\n\r\n; another\r\n"), ("blank lines", b"\n\n\n")]:
        path = os.path.join(workdir, name.replace(" ", "-") + ".txt")
        with open(path, "wb") as f:
            f.write(data)
        run = subprocess.run([TESTKIT, "store-roundtrip", path, path], capture_output=True)
        assert run.returncode == 1, f"{name}: exit code {run.returncode}"
        assert run.stderr.count(b"\n") == 1 and run.stderr.strip(), f"{name}: reason {run.stderr!r}"
        with open(path, "rb") as f:
            assert f.read() == data, f"{name}: the file was written over"


def random_store(rng):
    keys = [b"Name", b"name", b"NAME", b"Neuron", b"Groups", b"MasterId", b"Devices", b"x", b"Key_1",
            b"key_2", b"_under", b"Z", b"a b", b"ProgramId", b"programid"]
    values = [b"", b"0", b"1A2B", b"a=b", b"C:\\path\\x", b"line\\nfeed", b"[1]", b" blank ",
              b"\xe4\xf6\xfc", b"1001 1002", b"semi;colon"]
    out = []
    for _ in range(400):
        head = str(rng.choice([1, 2, 5, 17, 100, 999, 1001, 1002, 10000, 10010, 65535, rng.randrange(1, 10**6)]))
        out.append(b"[" + head.encode() + b"]")
        for _ in range(rng.randrange(0, 8)):
            out.append(rng.choice(keys) + b"=" + rng.choice(values) + rng.choice(values))
        if rng.random() < 0.2:
            out.append(b"; comment")
        if rng.random() < 0.3:
            out.append(b"")
    ends = [b"\r\n", b"\n"]
    return b"".join(line + rng.choice(ends) for line in out[:-1]) + out[-1]


def main():
    with tempfile.TemporaryDirectory() as workdir:
        with open(os.path.join(SOURCE, "tests/fixtures/store/golden.txt"), "rb") as f:
            check(f.read(), workdir, "golden")
        rng = random.Random(20240601)
        for n in range(5):
            check(random_store(rng), workdir, f"random{n}")
        check(b"", workdir, "empty")
        check_failures(workdir)
    print("store files agree with the independent reader")
    return 0


if __name__ == "__main__":
    sys.exit(main())
