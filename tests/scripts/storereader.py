"""Independent reader of the store file format, written from the format's description.

read_store(data) returns what a store holds after it loads the file: {id text: {folded key:
[key as first written, value]}}, with the fields a load reads added empty, "Neuron" values
padded to 12 characters and backslash-n turned into a line feed. Shared by the store's own
check and by the checks of files that the pages save.
"""


def fold(key):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in key)


def read_store(data):
    """Returns {id text: {folded key: [key as first written, value]}} as a load builds it."""
    records, current = {}, None
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for line in lines:
        if line.endswith(b"\r"):
            line = line[:-1]
        if not line or line.startswith(b";"):
            continue
        if line.startswith(b"["):
            close = line.find(b"]", 1)
            if close < 0:
                continue
            current = records.setdefault(line[1:close], {})
            continue
        if b"=" not in line or current is None:
            continue
        key, value = line.split(b"=", 1)
        if key == b"Neuron":
            value = value.rjust(12, b"0")
        value = value.replace(b"\\n", b"\n")
        slot = current.setdefault(fold(key), [key, b""])
        slot[1] = value
    # What the load reads of every record (a missing field is added empty).
    for fields in records.values():
        fields.setdefault(b"groups", [b"Groups", b""])
        program = fields.setdefault(b"programid", [b"ProgramId", b""])
        if program[1] == b"RavikBadge":
            fields.setdefault(b"name", [b"Name", b""])
    return records


def value(fields, key):
    """A field's value by key (letter case ignored), b"" when the record lacks it."""
    return fields.get(fold(key), [key, b""])[1]


def records_of_type(records, program_id):
    """{id text: fields} of the records whose ProgramId is program_id (bytes)."""
    return {rid: fields for rid, fields in records.items() if value(fields, b"ProgramId") == program_id}
