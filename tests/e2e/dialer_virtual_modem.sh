#!/usr/bin/env bash
# The dialer through the virtual modem, with the modem strings of a new
# configuration unchanged: the start-up sends ModemInit (ATZ), a refused port
# is BUSY and the dialer redials, the listening far side connects, its text
# appears, what is typed reaches it, and HANG-UP (the HangupCommand string:
# +++ with guard times, ATH0) ends the call and the status line shows
# Offline.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

cd "$E2E_DIR"
python3 - "$E2E_DIR/far.port" "$E2E_DIR/closed.port" "$E2E_DIR/far.log" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
closed = socket.socket()
closed.bind(("127.0.0.1", 0))
open(sys.argv[2], "w").write(str(closed.getsockname()[1]))
closed.close()
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
log = open(sys.argv[3], "ab", buffering=0)
while True:
    client, _ = server.accept()
    client.sendall(b"login: ")
    line = b""
    while True:
        data = client.recv(4096)
        if not data:
            break
        log.write(data)
        # Answer a whole line at a time: keys typed quickly may arrive in
        # several pieces, and the answer must not depend on how they split.
        line += data
        while b"\r" in line:
            head, line = line.split(b"\r", 1)
            client.sendall(b"[" + head.upper() + b"]\r\n")
    client.close()
PY
PIDS+=($!)
for _ in $(seq 100); do [ -s "$E2E_DIR/far.port" ] && break; sleep 0.05; done
[ -s "$E2E_DIR/far.port" ] || fail "the far side did not start"
FAR=$(cat "$E2E_DIR/far.port")
CLOSED=$(cat "$E2E_DIR/closed.port")

"$KRCFG" Port=1 Speed=38400 Emulation=0 ConnectTimeout=10 RedialWait=1 DialPacing=0 >/dev/null
python3 "$HERE/phone_book.py" write KRFON "Nobody Home|127.0.0.1:$CLOSED|38400|N|8|1|T|X|0|" \
  "Far Side|127.0.0.1:$FAR|38400|N|8|1|T|X|0|"
# The second entry's password, put into its field (offset 79 of the entry).
python3 - KRFON <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = 320 + 218 * 1 + 79
data[at:at + 31] = b"sesame".ljust(31, b"\0")
open(sys.argv[1], "wb").write(data)
PY

echo "#!/bin/sh
KRTERM_COM1=modem exec $KRTERM" >"$E2E_DIR/start.sh"
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
# No carrier yet: the start-up sends ModemInit without asking.
wait_screen "Initializing the modem"
wait_screen "ATZ"
wait_screen "OK"
wait_screen "TERMINAL MODE"
wait_screen "Press Ctrl+Home for menu command screen"
sleep 1
# The modem is told to ignore DTR, so that HANG-UP's drop of DTR does not end
# the call and the hang-up string has to.
send_keys "AT&D0" Enter
wait_screen "AT&D0"
sleep 0.5

# Both entries marked: the refused one is busy, the dialer waits and goes on
# to the listening one.
send_keys M-d
wait_screen "xFer entry info"
send_keys Space
sleep 0.2
send_keys Space
wait_screen "Marked    : 002"
send_keys Enter
wait_screen "Nobody Home was busy" 15
wait_screen "Attempt 2" 15
wait_screen "Connect. For terminal, press any key..." 15
send_keys Space
sleep 0.5
screen_text | tail -1 | grep -q "Offline" && fail "offline after the connection"

# The far side answers each line in upper case: the text on screen came
# through the call.
send_keys "guest" Enter
wait_screen "[GUEST]"
grep -q "guest" "$E2E_DIR/far.log" || fail "the far side did not get what was typed"

# HANG-UP: DTR is ignored, so the configured hang-up string ends the call.
send_keys M-h
for _ in $(seq $((100 * WAIT_SCALE))); do screen_text | tail -1 | grep -q "Offline" && break; sleep 0.1; done
screen_text | tail -1 | grep -q "Offline" || fail "the status line does not show Offline after HANG-UP"

send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 200); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "krterm did not end"
[ "$(python3 "$HERE/phone_book.py" show KRFON 1 | cut -d'|' -f1,3)" = "Far Side|1" ] || fail "the call was not counted"
[ "$(python3 "$HERE/phone_book.py" show KRFON 0 | cut -d'|' -f1,3)" = "Nobody Home|0" ] || fail "the busy entry was counted"
echo "dialer_virtual_modem: passed"
