#!/usr/bin/env bash
# The configuration screen on a serial line (one end of a pty pair): a value
# changed in each of the nine menus and Left/Right across the bar, then "Exit
# without saving" leaves KR.CFG byte for byte as the screen opened it; a save
# writes exactly the changed fields; the 50-line mode, the line's speed and the
# status line follow when the screen closes; CONFIGEMU steps to VT-102 and
# opens its setup; PORTCONFIG reopens the line at a new speed (stty on the
# line shows it).
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
start_pty_pair
exec 3<>"$E2E_DIR/remote"
cat <&3 >/dev/null &
PIDS+=($!)

"$KRCFG" Port=1 Speed=9600 ModemInit= Emulation=0 RtsCts=0 >/dev/null
echo "#!/bin/sh
KRTERM_COM1=$E2E_DIR/dev exec $KRTERM" >"$E2E_DIR/start.sh"
tmux -S "$TMUX_SOCKET" -f /dev/null new-session -d -s "$SESSION" -x 80 -y 50 \
  "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Send initialization string?"
send_keys n
wait_screen "Press Ctrl+Home for menu command screen"
sleep 1

line_speed() { stty -F "$E2E_DIR/dev" speed; }
[ "$(line_speed)" = 9600 ] || fail "the line starts at $(line_speed)"

# The bar; opening it writes the record as it stands.
open_config() {
  send_keys M-n
  wait_screen "Modem  Terminal  Keys  Protocols  Dialer  Scroll-back  Colors  Paths  Exit"
  sleep 0.3
}
# A menu's first label is on the screen.
menu() { wait_screen "$1"; sleep 0.2; }

# ---- One change in each menu, then "Exit without saving" --------------------
open_config
cp KR.CFG opened.bin
send_keys Enter
menu " Port Configuration..."
send_keys m
menu " Modem Initialization"
send_keys i
sleep 0.2
send_keys "ATX1" Enter
wait_screen "ATX1"
send_keys Escape
sleep 0.3
# Right leaves the modem menu: the bar moves on and opens the terminal menu.
send_keys Right
menu " Echo Keystrokes"
send_keys e
sleep 0.2
send_keys Right
menu " macro char Pacing"
send_keys p
sleep 0.2
send_keys "25" Enter
sleep 0.2
send_keys Escape
sleep 0.3
send_keys Right Enter
menu " 1   "
send_keys Enter
menu " 32-bit CRC"
send_keys 3
sleep 0.2
send_keys Escape
sleep 0.3
send_keys Right
menu " Music on connect"
send_keys m
sleep 0.2
send_keys Right
menu " scroll-back Quote"
send_keys s
sleep 0.2
send_keys Right
menu " Color schemes..."
send_keys t
wait_screen "Set Color"
send_keys Right Enter
sleep 0.3
send_keys Right
menu " Upload path"
send_keys u
sleep 0.2
send_keys "incoming" Enter
wait_screen " Upload path          incoming"
# Left and Right across the bar come back to the paths menu's neighbour.
send_keys Left
menu " Color schemes..."
send_keys Right
menu " Upload path"
send_keys Right
menu " Exit without saving"
send_keys e
sleep 1
screen_text | grep -qF "Scroll-back  Colors" && fail "the configuration screen is still open"
cmp -s KR.CFG opened.bin || fail "Exit without saving changed KR.CFG"

# ---- A save writes exactly the changed fields --------------------------------
open_config
cp KR.CFG opened2.bin
# Opening the screen wrote the record as it stands: the one read back by
# "Exit without saving", not the one with the changes above.
cmp -s opened.bin opened2.bin || fail "Exit without saving kept changes in the record"
send_keys Enter
menu " Port Configuration..."
send_keys p
menu " Baud Rate"
send_keys b
sleep 0.2
send_keys "19200" Enter
sleep 0.2
send_keys Escape
sleep 0.3
send_keys Escape
sleep 0.3
send_keys Right Enter
menu " Echo Keystrokes"
send_keys l 5
sleep 0.2
send_keys Escape
sleep 0.3
send_keys Escape
menu " Save configuration"
send_keys s
sleep 1.5
python3 - opened2.bin KR.CFG <<'PY' || fail "the save changed other fields"
import sys
old, new = (open(p, "rb").read() for p in sys.argv[1:3])
assert len(old) == len(new) == 9354, (len(old), len(new))
changed = {i for i in range(9354) if old[i] != new[i]}
# Offsets in the file: Speed (i32) and StatusLine (i16).
SPEED, STATUS_LINE = 195, 189
allowed = set(range(SPEED, SPEED + 4)) | {STATUS_LINE, STATUS_LINE + 1}
assert changed and changed <= allowed, sorted(changed)
assert int.from_bytes(new[SPEED:SPEED + 4], "little") == 19200
assert int.from_bytes(new[STATUS_LINE:STATUS_LINE + 2], "little") == 0
PY

# The line follows at once; the status line is gone and the terminal area has
# 50 rows.
for _ in $(seq 50); do [ "$(line_speed)" = 19200 ] && break; sleep 0.1; done
[ "$(line_speed)" = 19200 ] || fail "the line is at $(line_speed) after the save"
for i in $(seq 1 60); do printf 'row %d\r\n' "$i" >&3; done
wait_screen "row 60"
screen_text | sed -n 49p | grep -q "row 60" || fail "row 60 is not on row 49 of 50"
screen_text | grep -qF "COM1" && fail "the status line is still shown"

# ---- CONFIGEMU: to VT-102, and its setup --------------------------------------
send_keys M-e
menu " Setup emulation..."
send_keys t t t
sleep 0.3
screen_text | grep -qF "VT-102" || fail "three steps from TTY did not reach VT-102"
send_keys s
menu " Backspace=DEL"
send_keys Escape
sleep 0.3
send_keys Escape
sleep 0.5

# ---- PORTCONFIG: a new speed, the line reopened --------------------------------
send_keys M-p
menu " Baud Rate"
send_keys b
sleep 0.2
send_keys "38400" Enter
sleep 0.2
send_keys Escape
for _ in $(seq 50); do [ "$(line_speed)" = 38400 ] && break; sleep 0.1; done
[ "$(line_speed)" = 38400 ] || fail "PORTCONFIG left the line at $(line_speed)"

send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 200); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "krterm did not end"
[ "$("$KRCFG" Emulation)" = 3 ] || fail "the emulation is $("$KRCFG" Emulation)"
[ "$("$KRCFG" Speed)" = 38400 ] || fail "the speed kept is $("$KRCFG" Speed)"
echo "config_menus: passed"
