#!/usr/bin/env bash
# A first start in an empty directory: the dialogue asks for the device, the
# modem (from the KR.MDM beside krterm), shows the modem's notes, the speed
# and the colour scheme, and writes the whole KR.CFG, read back here field by
# field at the offsets of the record's layout.  The terminal's start then
# offers the modem's one-time programming string; accepted, it reaches the
# far side of the line after three carriage returns and a half-second pause.
KRTERM=$1
source "$(dirname "$0")/lib.sh"

[ -f "$(dirname "$KRTERM")/KR.MDM" ] || fail "no KR.MDM beside $KRTERM"
cd "$E2E_DIR"
[ ! -e KR.CFG ] && [ ! -e KR.MDM ] || fail "the run directory is not empty"

start_pty_pair

# The far side: every byte krterm sends, one line each with its arrival time.
python3 - "$E2E_DIR/remote" "$E2E_DIR/far.log" <<'PY' &
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
with open(sys.argv[2], "w") as log:
    while True:
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        now = time.monotonic()
        for b in data:
            log.write(f"{now:.6f} {b}\n")
        log.flush()
PY
PIDS+=($!)

# COM2 is the device the dialogue preselects.
unset KRTERM_DATA
echo "#!/bin/sh
KRTERM_COM2=$E2E_DIR/dev exec $KRTERM
" >"$E2E_DIR/start.sh"
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 30"

wait_screen "Choose the device your modem is on:"
wait_screen "ENTER=select communications port #2"
send_keys Enter

# The fifth line of the list (after "Other modem not listed") is the 33,600
# modem, which has notes and a programming string.
wait_screen "Press ENTER to select a modem"
wait_screen "Other modem not listed"
send_keys Down Down Down Down Enter
wait_screen "IMPORTANT INFORMATION FOR YOUR MODEM:"
wait_screen "permanent memory; accept it when the terminal offers it at its start."
wait_screen "Press any key..."
send_keys Space

# Its 57,600 is preselected; one to the left is 38,400.
wait_screen "Modem : Generic V.34 33,600 modem"
wait_screen "ENTER=Set modem speed to 57,600 bps"
send_keys Left
wait_screen "ENTER=Set modem speed to 38,400 bps"
send_keys Enter

wait_screen "ENTER=Cyan color scheme"
send_keys Right Right
wait_screen "ENTER=Blue and grey color scheme"
send_keys Enter

wait_screen "The default configuration has been created"
wait_screen "ENTER=Load Kestrune, keeping the default configuration"
size=$(stat -c %s KR.CFG 2>/dev/null || echo none)
[ "$size" = 9354 ] || fail "KR.CFG is $size bytes"
python3 - KR.CFG <<'PY' || fail "KR.CFG fields"
import struct, sys
data = open(sys.argv[1], "rb").read()
def i16(offset): return struct.unpack_from("<h", data, offset)[0]
def i32(offset): return struct.unpack_from("<i", data, offset)[0]
def text(offset, size): return data[offset:offset + size].split(b"\0", 1)[0].decode("latin-1")
checks = [
    ("Port", i16(191), 2),
    ("Speed", i32(195), 38400),
    ("LockedPort", i16(199), 1),
    ("RtsCts", i16(239), 1),
    ("XonXoff", i16(1109), 0),
    ("ModemInit", text(1652, 61), "AT&F&C1&D2^M"),
    ("DialPrefix", text(1713, 61), "ATDT"),
    ("HangupCommand", text(1835, 61), "^~^~+++^~^~^~ATH0^M"),
    ("NoConnect3", text(2079, 61), "NO ANSWER"),
    # Big Blue
    ("MenuFg", i16(17), 1), ("MenuBg", i16(19), 7),
    ("MenuHighlightFg", i16(27), 15), ("MenuHighlightBg", i16(29), 1),
    ("StatusLineFg", i16(45), 14), ("StatusLineBg", i16(47), 1),
    ("StatusLineRow", i16(177), 25),
    ("Emulation", i16(796), 1),
    ("ConnectTimeout", i16(1115), 45),
    ("RedialWait", i16(1117), 5),
    ("PhoneFile", text(430, 61), "KRFON"),
    ("CaptureFile", text(861, 61), "CAPTURE.FIL"),
    ("RenameFormat", text(1166, 26), "%f.%1e%n"),
    ("PromptFilename of the last protocol entry", i16(2774 + 19 * 329 + 22), 1),
]
bad = [f"{name} is {got!r}, wanted {want!r}" for name, got, want in checks if got != want]
for line in bad: print(line, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
send_keys Enter

# The terminal's start: a pty counts as carrier present, so the usual
# question comes first, then the offer of the programming string.
choose_keyset
wait_screen "Send initialization string?"
send_keys y
wait_screen "For your modem to work properly its permanent memory may need to be changed."
wait_screen "Send permanent initialization string?"
send_keys y
wait_screen "Sending one-time initialization string..."
wait_screen "for menu command screen" 20

python3 - "$E2E_DIR/far.log" <<'PY' || fail "what the far side received"
import sys
rows = [line.split() for line in open(sys.argv[1])]
times = [float(t) for t, _ in rows]
data = bytes(int(b) for _, b in rows)
program = b"AT&F&C1&D2&K3&W\r"
init = b"AT&F&C1&D2\r"
errors = []
if not data.startswith(b"\r\r\r" + program):
    errors.append(f"the line began with {data[:40]!r}")
else:
    # Carriage return, 50 ms, carriage return, 50 ms, carriage return,
    # 500 ms, the string with 10 ms between its characters.
    if times[2] - times[0] < 0.08:
        errors.append(f"the three carriage returns came within {times[2] - times[0]:.3f} s")
    if times[3] - times[2] < 0.4:
        errors.append(f"the string followed the carriage returns after {times[3] - times[2]:.3f} s")
    span = times[3 + len(program) - 1] - times[3]
    if span < 0.1:
        errors.append(f"the string's {len(program)} bytes took {span:.3f} s")
if data.count(program) != 1:
    errors.append(f"the programming string came {data.count(program)} times")
if data.find(init, len(program)) < 0:
    errors.append("no modem initialisation after the programming string")
for e in errors: print(e, file=sys.stderr)
print("far side received", repr(data), file=sys.stderr) if errors else None
sys.exit(1 if errors else 0)
PY
[ ! -f "$E2E_DIR/exit.txt" ] || fail "krterm ended: $(cat "$E2E_DIR/exit.txt")"
echo "first_run: passed"
