#!/usr/bin/env bash
# krterm on a serial line that is one end of a pseudo-terminal pair made by
# socat: received bytes appear on screen, typed keys arrive at the other end,
# the toggles of the key path behave, and SIGTERM saves KR.CFG and exits 0.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
start_pty_pair

# The remote side: everything krterm sends lands in sent.bin.
exec 3<>"$E2E_DIR/remote"
cat <&3 >>"$E2E_DIR/sent.bin" &
PIDS+=($!)

"$KRCFG" Port=1 Speed=9600 ModemInit= Emulation=0 Echo=1 LineFeeds=1 BsIsDel=1 RtsCts=0
echo "#!/bin/sh
echo \$\$ > $E2E_DIR/krterm.pid
KRTERM_COM1=$E2E_DIR/dev exec $KRTERM
" >"$E2E_DIR/start.sh"
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 30"

# A pty counts as carrier present: the start-up asks about the modem.
choose_keyset
wait_screen "Send initialization string?"
send_keys n
wait_screen "TERMINAL MODE"
sleep 0.3

printf 'Hello from the remote\r\nsecond line' >&3
wait_screen "Hello from the remote"
wait_screen "second line"

# Echo shows typed text; LineFeeds adds a line feed after CR; backspace is DEL.
: >"$E2E_DIR/sent.bin"
send_keys "ab" BSpace Enter
wait_file_hex "$E2E_DIR/sent.bin" "61627f0d"
wait_screen "second lineab"

# Ctrl-2 sends NUL (tmux sends C-@ as NUL).
: >"$E2E_DIR/sent.bin"
send_keys C-@
wait_file_hex "$E2E_DIR/sent.bin" "00"

# Ctrl-C is the break key: it sends 0x03 to the remote side.
: >"$E2E_DIR/sent.bin"
send_keys C-c
wait_file_hex "$E2E_DIR/sent.bin" "03"

# SIGTERM: orderly shutdown, exit 0, configuration written with the toggles.
kill -TERM "$(cat "$E2E_DIR/krterm.pid")"
for _ in $(seq 100); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "exit status: $(cat "$E2E_DIR/exit.txt" 2>/dev/null)"
wait_screen "Thank you for using Kestrune Communications"
size=$(stat -c %s "$E2E_DIR/KR.CFG")
[ "$size" = 9354 ] || fail "KR.CFG is $size bytes"
[ "$("$KRCFG" Echo)" = 1 ] && [ "$("$KRCFG" BsIsDel)" = 1 ] || fail "toggles not kept"
echo "serial_pty: passed"
