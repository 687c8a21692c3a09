#!/usr/bin/env bash
# Doorway mode sends function keys as NUL and scan code; a line whose device
# does not exist leaves the port closed and the program running.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
start_pty_pair
exec 3<>"$E2E_DIR/remote"
cat <&3 >>"$E2E_DIR/sent.bin" &
PIDS+=($!)

"$KRCFG" Port=1 ModemInit= Emulation=0 Doorway=1 RtsCts=0 >/dev/null
tmux_start "KRTERM_COM1=$E2E_DIR/dev $KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 30"
choose_keyset
wait_screen "Send initialization string?"
send_keys n
wait_screen "TERMINAL MODE"
sleep 0.3
: >"$E2E_DIR/sent.bin"
send_keys F1 Up x
wait_file_hex "$E2E_DIR/sent.bin" "003b004878"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
sleep 0.5

# A socket line whose path does not exist.
rm -f "$E2E_DIR/exit.txt"
"$KRCFG" Port=9 PipeName="$E2E_DIR/no/such.sock" >/dev/null
tmux_start "sh -c 'echo \$\$ > $E2E_DIR/pid; exec $KRTERM'; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 30"
wait_screen "TERMINAL MODE"
send_keys "typed into nothing"
sleep 0.5
pid=$(cat "$E2E_DIR/pid")
kill -0 "$pid" 2>/dev/null || fail "krterm is not running"
kill -TERM "$pid"
for _ in $(seq 100); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "exit status: $(cat "$E2E_DIR/exit.txt" 2>/dev/null)"
echo "doorway_and_missing_line: passed"
