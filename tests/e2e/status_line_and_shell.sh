#!/usr/bin/env bash
# The status row on a socket line: tag, PIPE and settings, the online time
# counting, the clock and flags; " Offline " when the line drops; "PORT NOT
# READY" without a line.  "DOS" opens a shell in the work directory and
# krterm's own directory is unchanged afterwards.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell 'echo remote ready; sleep 4; echo bye' --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=0 Speed=19200 Echo=1 >/dev/null

tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "remote ready"
status() { screen_text | tail -1; }
wait_screen "PIPE 19200 N81"
sleep 2.2
line=$(status)
echo "$line" | grep -qE "^▒ KR ▒ PIPE 19200 N81 ▒  0:00:0[1-9] ▒ [ 1][0-9]:[0-5][0-9]:[0-5][0-9][AP] ▒       E     R   ▒ TTY           ▒$" ||
  fail "status line: $line"

# The remote side ends its shell: the line drops.
wait_screen "bye"
for _ in $(seq 30); do status | grep -q " Offline  " && break; sleep 0.1; done
status | grep -q " Offline  " || fail "no Offline after the drop: $(status)"

# DOS: a shell in the work directory; krterm's directory stays as it was.
send_keys M-s
wait_screen "Type EXIT then press <ENTER> to return to Kestrune"
send_keys "pwd > $E2E_DIR/shell-dir.txt; exit" Enter
wait_screen "Offline"
[ "$(cat "$E2E_DIR/shell-dir.txt")" = "$E2E_DIR" ] || fail "the shell ran in $(cat "$E2E_DIR/shell-dir.txt")"
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 100); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "exit status"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"

# No line at all.
rm -f exit.txt
"$KRCFG" PipeName="$E2E_DIR/none.sock" >/dev/null
tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
wait_screen "PORT NOT READY"
echo "status_line_and_shell: passed"
