#!/usr/bin/python3
"""Prints what a master's image built from a saved store holds, for the rules' tests:
image_summary.py STORE MASTER_ID [YEAR].

The test kit (CORVEL_TESTKIT) builds the image from the file; the layout reader of
test_image_build.py decodes it. The output is one JSON object: "build" (true, or the builder's
error text), "zones" (time-zone words), "triggers" ([event, data, zone mask, action mask,
source, hold time] in slot order), "actions" ([target, port, action, zone mask, duration ms] of
the used slots, RF masters only), "holidays" ({"m/d": calendar bits}), "badges" ([badge id,
rule mask, name] in table order) and "pagers" ([number, rule mask] of the used entries, ESPA
masters only)."""
import json
import os
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import storereader  # noqa: E402
import test_image_build  # noqa: E402


def summary(path, master, year):
    with open(path, "rb") as f:
        records = storereader.read_store(f.read())
    fields = records.get(str(master).encode())
    espa = fields is not None and storereader.value(fields, b"ProgramId") == b"Ravik ESPA"
    try:
        data = test_image_build.build(master, year, store=path)
    except AssertionError as error:
        return {"build": str(error)}
    img = test_image_build.read_espa(data) if espa else test_image_build.read_rf(data)
    out = {
        "build": True,
        "zones": [list(z) for z in img["zones"]],
        "triggers": [[t[0], t[1], t[2], t[3], t[4], t[6]] for t in img["triggers"]],
        "holidays": {f"{m}/{d}": types for (m, d), types in sorted(img["holidays"].items())},
        "badges": [[b[0], b[1], n.split(b"\0")[0].decode("cp1252")] for b, n in zip(img["badges"], img["names"])],
    }
    if espa:
        out["pagers"] = [[p[0], p[3]] for p in img["pagers"] if p[3] != 0]
    if not espa:
        out["actions"] = [list(a) for a in img["actions"] if any(a)]
    return out


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or not test_image_build.KIT:
        print("usage: CORVEL_TESTKIT=kit image_summary.py STORE MASTER_ID [YEAR]", file=sys.stderr)
        sys.exit(2)
    year = int(sys.argv[3]) if len(sys.argv) == 4 else None
    print(json.dumps(summary(sys.argv[1], int(sys.argv[2]), year)))
