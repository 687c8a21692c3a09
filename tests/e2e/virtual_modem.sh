#!/usr/bin/env bash
# krterm on COM1 set to the virtual modem: AT commands typed in terminal mode
# are answered, a dial reaches a TCP listener of this script whose greeting
# appears and which answers typed text, the status line follows the carrier,
# +++ and ATH hang up, HANG-UP hangs up by dropping DTR, and a refused port
# answers BUSY.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"

# The far side: greets each caller and sends back what it receives in upper
# case, so what appears came through the call and not from an echo.
python3 - "$E2E_DIR/far.port" "$E2E_DIR/closed.port" <<'EOF' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
closed = socket.socket()
closed.bind(("127.0.0.1", 0))
closed_port = closed.getsockname()[1]
closed.close()
open(sys.argv[2], "w").write(str(closed_port))
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
while True:
    client, _ = server.accept()
    client.sendall(b"Welcome to the far side\r\n")
    while True:
        data = client.recv(4096)
        if not data:
            break
        client.sendall(data.upper())
    client.close()
EOF
PIDS+=($!)
for _ in $(seq 100); do [ -s "$E2E_DIR/far.port" ] && break; sleep 0.05; done
[ -s "$E2E_DIR/far.port" ] || fail "the far side did not start"
FAR_PORT=$(cat "$E2E_DIR/far.port")
CLOSED_PORT=$(cat "$E2E_DIR/closed.port")

# Lines of the screen holding a text.
screen_count() { screen_text | grep -cF -- "$1" || true; }
wait_count() {
  local text=$1 count=$2
  for _ in $(seq $((10 * 20 * WAIT_SCALE))); do
    [ "$(screen_count "$text")" -ge "$count" ] && return 0
    sleep 0.05
  done
  fail "screen never showed $text $count times"
}
wait_gone() {
  for _ in $(seq $((10 * 20 * WAIT_SCALE))); do
    screen_text | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "screen still shows: $1"
}

"$KRCFG" Port=1 Speed=38400 ModemInit= Emulation=0 Echo=0 LineFeeds=0 RtsCts=0 >/dev/null
echo "#!/bin/sh
echo \$\$ > $E2E_DIR/krterm.pid
KRTERM_COM1=modem exec $KRTERM
" >"$E2E_DIR/start.sh"
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 30"

# No call yet: no carrier, so no question about the modem.
choose_keyset
wait_screen "TERMINAL MODE"
wait_screen "COM1 38400 N81"
wait_screen "Offline"

send_keys "ATZ" Enter
wait_count "OK" 1
send_keys "ATI" Enter
wait_screen "Kestrune virtual modem"
wait_count "OK" 2

send_keys "ATDT localhost:$FAR_PORT" Enter
wait_screen "CONNECT 38400"
wait_screen "Welcome to the far side"
wait_gone "Offline"
send_keys "hello there"
wait_screen "HELLO THERE"

# The escape between guard times of a second, then ATH.
sleep 1.5
send_keys "+++"
wait_count "OK" 3
send_keys "ATH" Enter
wait_count "OK" 4
wait_screen "Offline"

# A port where nothing listens is a busy line.
send_keys "ATDT 127.0.0.1:$CLOSED_PORT" Enter
wait_screen "BUSY"

# HANG-UP (Alt+H) drops DTR: the modem hangs up and says so.
send_keys "ATDT 127.0.0.1:$FAR_PORT" Enter
wait_count "CONNECT 38400" 2
wait_gone "Offline"
send_keys M-h
wait_screen "NO CARRIER"
wait_screen "Offline"

kill -TERM "$(cat "$E2E_DIR/krterm.pid")"
for _ in $(seq 100); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "exit status: $(cat "$E2E_DIR/exit.txt" 2>/dev/null)"
echo "virtual_modem: passed"
