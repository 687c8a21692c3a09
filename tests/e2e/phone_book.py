#!/usr/bin/env python3
"""Writes or reads a native phone book for the end-to-end scripts, straight
from the file layout: 320 bytes of dialing codes, then 200 entries of 218
bytes.

  phone_book.py write FILE 'name|number|speed|parity|bits|stop|emu|proto|duplex|script' ...
  phone_book.py show FILE SLOT|all   prints name|number|total_calls|last_call|changed
"""
import struct
import sys

ENTRY = 218
HEADER = 320
SLOTS = 200


def text(value, size):
    data = value.encode("cp437")[: size - 1]
    return data + b"\0" * (size - len(data))


def entry(fields):
    name, number, speed, parity, bits, stop, emu, proto, duplex, script = fields
    parity_code = {"N": 0, "E": 1, "O": 2}[parity]
    raw = (text(name, 31) + text(number, 41) + struct.pack("<i", int(speed)) +
           bytes([int(bits), parity_code, int(stop)]) + text("", 31) + text(script, 31) +
           bytes([int(duplex)]) + text("", 9) + b"\0" + struct.pack("<H", 0) +
           emu.encode() + proto.encode() + b"\0" + text("", 61))
    assert len(raw) == ENTRY
    return raw


def blank():
    return (text("", 31) + text("", 41) + struct.pack("<i", 2400) + bytes([8, 0, 1]) +
            text("", 31) + text("", 31) + b"\0" + text("", 9) + b"\0" + struct.pack("<H", 0) +
            b"VX\0" + text("", 61))


def main():
    if sys.argv[1] == "write":
        out = bytearray(HEADER)
        rows = [entry(arg.split("|")) for arg in sys.argv[3:]]
        rows += [blank()] * (SLOTS - len(rows))
        for row in rows:
            out += row
        assert len(out) == 43920
        with open(sys.argv[2], "wb") as f:
            f.write(out)
    elif sys.argv[1] == "show":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        slots = range(SLOTS) if sys.argv[3] == "all" else [int(sys.argv[3])]
        for slot in slots:
            e = data[HEADER + slot * ENTRY: HEADER + (slot + 1) * ENTRY]
            cut = lambda b: b.split(b"\0", 1)[0].decode("cp437")
            calls = struct.unpack("<H", e[152:154])[0]
            print("|".join([cut(e[0:31]), cut(e[31:72]), str(calls), cut(e[142:151]), str(e[156])]))


main()
