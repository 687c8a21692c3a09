#!/usr/bin/env bash
# krterm on COM1 set to the virtual modem calls the test telnet server
# (kr_telnetd) once in each emulation: the server's log shows the options
# agreed, the terminal type each emulation tells (TTY dumb, ANSI and OS2You
# ansi, VT-102 vt102, 0+ Avatar avatar) and the window size 80x24; in the
# VT-102 call the 50-line mode tells 80x49 and going back 80x24 again.
# Typed text and the far side's answer pass through the call.
KRTERM=$1 KRCFG=$2
TELNETD=$(cd "$(dirname "$KRTERM")" && pwd)/tests/kr_telnetd
if [ ! -x "$TELNETD" ]; then
  echo "telnet_terminal_types: skipped (kr_telnetd is not built)"
  exit 0
fi
source "$(dirname "$0")/lib.sh"
cd "$E2E_DIR"

LOG=$E2E_DIR/telnetd.log
"$TELNETD" --log "$LOG" -- /bin/sh -c 'echo "far side ready"; exec stdbuf -o0 tr a-z A-Z' >"$E2E_DIR/port" &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$E2E_DIR/port" ] && break; sleep 0.05; done
[ -s "$E2E_DIR/port" ] || fail "the telnet server did not start"
PORT=$(head -1 "$E2E_DIR/port")

# Waits until the server's log holds a line $2 times.
wait_log() {
  local line=$1 count=${2:-1}
  for _ in $(seq $((10 * 20 * WAIT_SCALE))); do
    [ "$(grep -cxF -- "$line" "$LOG" 2>/dev/null)" -ge "$count" ] && return 0
    sleep 0.05
  done
  echo "--- server log ---" >&2
  cat "$LOG" >&2
  fail "the server never logged: $line ($count)"
}

echo "KRTERM_COM1=modem exec $KRTERM" >"$E2E_DIR/start.sh"
types=(dumb ansi ansi vt102 avatar)
for emulation in 0 1 2 3 4; do
  type=${types[$emulation]}
  "$KRCFG" Port=1 Speed=38400 ModemInit= Emulation=$emulation Echo=0 LineFeeds=0 >/dev/null
  tmux_start "sh $E2E_DIR/start.sh; sleep 30"
  [ "$emulation" = 0 ] && choose_keyset
  wait_screen "TERMINAL MODE"
  calls=$((emulation + 1))
  send_keys "ATDT telnet:127.0.0.1:$PORT" Enter
  wait_screen "far side ready"
  wait_log "ttype $type" "$(printf '%s\n' "${types[@]:0:$calls}" | grep -cx "$type")"
  wait_log "naws 80 24" "$calls"
  send_keys "hello" Enter
  wait_screen "HELLO"
  if [ "$emulation" = 3 ]; then
    tmux -S "$TMUX_SOCKET" resize-window -t "$SESSION" -x 80 -y 50
    send_keys M-9
    wait_log "naws 80 49"
    send_keys M-9
    wait_log "naws 80 24" $((calls + 1))
  fi
  send_keys M-x
  wait_screen "Are you sure you want to exit?"
  send_keys y
  for _ in $(seq 100); do screen_text | grep -q "TERMINAL MODE" || break; sleep 0.1; done
  tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
done
# What the calls agreed: binary both ways, the server's echo.
wait_log "negotiated binary-in=1 binary-out=1 echo=1" 5
echo "--- server log ---"
cat "$LOG"
echo "telnet_terminal_types: passed"
