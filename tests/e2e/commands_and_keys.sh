#!/usr/bin/env bash
# A newcomer's first start: the key-set choice, the help key named at
# start-up, the key help screen; commands bound to keys (ECHO ON/OFF, STATUS,
# HANG-UP on the socket line, told in the terminal area, and back, a DOS
# command); Alt-X ends the program.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell 'echo remote ready; cat' --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=0 >/dev/null

# A pop-up waits half a second and takes a key pressed meanwhile as its own.
popup_done() { sleep 0.8; }

start_krterm() {
  tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
}

# First start: the key set, then the start-up names the help key.
start_krterm
choose_keyset
wait_screen "Press Ctrl+Home for menu command screen"
wait_screen "remote ready"
send_keys C-Home
wait_screen "Key Help"
send_keys Escape
sleep 0.3
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 100); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "Alt-X did not end the program"
[ -f KR.MAC ] || fail "no macro file was made"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
rm -f exit.txt

# Bind commands with arguments to keys and start again.
python3 "$HERE/set_macro.py" KR.MAC "1200={ECHO ON}" "1400={ECHO OFF}" "1300={DOS:ls -l}" "1600=ATDT555^M{CLRSCR}"
start_krterm
wait_screen "remote ready"
send_keys M-e
wait_screen "ECHO is now on [Half DupleX]"
popup_done
send_keys M-e
wait_screen "ECHO is now on [Half DupleX]"
popup_done
send_keys M-t
wait_screen "ECHO is now off [Full DupleX]"
popup_done

# STATUS takes the status line away and brings it back.
screen_text | tail -1 | grep -q "KR" || fail "no status line"
send_keys M-7
sleep 1
screen_text | tail -1 | grep -q "KR" && fail "status line still shown"
send_keys M-7
wait_screen "PIPE"

# HANG-UP disconnects the socket line; pressed again it reconnects.
send_keys M-h
wait_screen "Disconnecting pipe..."
popup_done
wait_screen "Offline"
wait_screen "*** CARRIER LOST ***  Press Alt+H (HANG-UP) to connect again"
sleep 0.8
send_keys M-h
wait_screen "Attempting to connect pipe..."
popup_done
wait_screen "remote ready"
send_keys "hello cat" Enter
wait_screen "hello cat"

# A macro sends text with a carriage return, then clears the screen.
send_keys M-u
for _ in $(seq 100); do screen_text | grep -q "remote ready" || break; sleep 0.05; done
screen_text | grep -q "remote ready" && fail "the screen was not cleared"
wait_screen "ATDT555"   # cat sends the dial text back

# A shell command runs with its own letter case and the screen comes back.
# The status row's clock moves on; the rows above it must come back as they were.
before=$(screen_text | head -24)
send_keys M-r
wait_screen ">ls -l"
wait_screen "Press any key to return to Kestrune..."
screen_text | grep -q "KR.CFG" || fail "the listing is not shown"
send_keys x
sleep 1
after=$(screen_text | head -24)
[ "$after" = "$before" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "screen not restored"; }

send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys Enter
for _ in $(seq 100); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "exit status"
echo "commands_and_keys: passed"
