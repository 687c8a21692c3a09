#!/usr/bin/env python3
"""Sets the macro text of keys in a macro file: set_macro.py FILE CODE=TEXT ..."""
import struct
import sys

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
for arg in sys.argv[2:]:
    code_text, text = arg.split("=", 1)
    code = int(code_text, 16)
    for off in range(0, len(data) - 102, 103):
        if struct.unpack_from("<H", data, off + 101)[0] == code:
            field = text.encode("latin-1")[:80].ljust(81, b"\0")
            data[off + 20:off + 101] = field
            break
    else:
        sys.exit("no record for key code %x" % code)
open(path, "wb").write(data)
