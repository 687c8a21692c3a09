#!/usr/bin/env bash
# The dialer against a modem of the tests on a pseudo-terminal: two marked
# entries, the first busy twice, the second failing once and then connecting
# at 14400: the panel's texts, the attempt counter, the redial wait, the
# entry's settings in force afterwards, the call counted and dated in the
# saved book, "Connected to" in the usage log.  Then ESC while the modem is
# silent abandons the call with carriage returns.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
SIM=$(dirname "$KRTERM")/tests/kr_hayes_sim
[ -x "$SIM" ] || fail "no modem simulator at $SIM"

cd "$E2E_DIR"
start_modem() {
  "$SIM" --script "$E2E_DIR/answers" --log "$E2E_DIR/modem.log" --banner "Welcome to the test BBS" \
    --idle 120 "$E2E_DIR/modem" &
  PIDS+=($!)
  for _ in $(seq 50); do [ -e "$E2E_DIR/modem" ] && break; sleep 0.1; done
  [ -e "$E2E_DIR/modem" ] || fail "the modem simulator made no line"
}
start_krterm() {
  echo "#!/bin/sh
KRTERM_COM1=$E2E_DIR/modem exec $KRTERM" >"$E2E_DIR/start.sh"
  rm -f "$E2E_DIR/exit.txt"
  tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
}
stop_krterm() {
  send_keys M-x
  wait_screen "Are you sure you want to exit?"
  send_keys y
  for _ in $(seq 200); do [ -f "$E2E_DIR/exit.txt" ] && break; sleep 0.05; done
  [ "$(cat "$E2E_DIR/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "krterm did not end: $(cat "$E2E_DIR/exit.txt" 2>/dev/null)"
  tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
}

printf '%s\n' "600 BUSY" "600 NO CARRIER" "600 BUSY" "600 CONNECT 14400/ARQ" >"$E2E_DIR/answers"
start_modem
"$KRCFG" Port=1 Speed=2400 Parity=0 DataBits=8 StopBits=1 Emulation=0 Echo=0 ConnectTimeout=10 \
  RedialWait=1 DialPacing=0 Log=1 LogFile=KR.LOG >/dev/null
python3 "$HERE/phone_book.py" write KRFON "First BBS|111|2400|N|8|1|T|X|0|" \
  "Second BBS|222|9600|E|7|1|A|Z|1|"

start_krterm
choose_keyset
wait_screen "Send initialization string?"
send_keys n
wait_screen "TERMINAL MODE"
wait_screen "Press Ctrl+Home for menu command screen"
sleep 1

# Alt-D: mark both entries with Space and dial.
send_keys M-d
wait_screen "xFer entry info"
wait_screen "First BBS"
send_keys Space
sleep 0.2
send_keys Space
wait_screen "Marked    : 002"
send_keys Enter
wait_screen "Dialing First BBS"
wait_screen "Attempt 1"
wait_screen "First BBS was busy" 15
wait_screen "Pausing..."
wait_screen "Attempt 2" 15
wait_screen "Dialing Second BBS"
wait_screen "Unable to connect to Second BBS: NO CAR" 15
wait_screen "Attempt 3" 15
wait_screen "First BBS was busy" 15
wait_screen "Attempt 4" 15
wait_screen "Connect. For terminal, press any key..." 15
send_keys Space

# The entry's settings are the terminal's now: 14400 from the answer, even
# parity, 7 data bits, half duplex, the ANSI emulation; the modem echoes
# what is typed while the call is up.
wait_screen "COM1 14400 E71"
wait_screen "ANSI"
# The local echo and the modem's echo may interleave ("helhlelolo") when
# the machine is busy, so the row is checked for both copies in any order.
send_keys "hello"
echoed=
for _ in $(seq 200); do
  screen_text | python3 -c 'import sys
want = sorted("hellohello")
sys.exit(0 if any(sorted(r.replace(" ", "")) == want for r in sys.stdin.read().splitlines()) else 1)' &&
    { echoed=1; break; }
  sleep 0.05
done
[ -n "$echoed" ] || fail "typed text was not shown twice (local echo and the modem's)"
stop_krterm
[ "$("$KRCFG" Speed) $("$KRCFG" Parity) $("$KRCFG" DataBits) $("$KRCFG" Echo) $("$KRCFG" Emulation)" = "14400 1 7 1 1" ] ||
  fail "settings kept after the call: $("$KRCFG" Speed) $("$KRCFG" Parity) $("$KRCFG" DataBits) $("$KRCFG" Echo) $("$KRCFG" Emulation)"

line=$(python3 "$HERE/phone_book.py" show KRFON 1)
today=$(date +%m/%d/%y)
[ "$line" = "Second BBS|222|1|$today|0" ] || fail "second entry after the call: $line"
[ "$(python3 "$HERE/phone_book.py" show KRFON 0 | cut -d'|' -f3)" = 0 ] || fail "the busy entry was counted"
grep -q "Connected to Second BBS" KR.LOG || fail "no connection in the usage log: $(cat KR.LOG)"

# ESC while the modem says nothing: the call is abandoned with CR, CR.
printf '%s\n' "silence" >"$E2E_DIR/answers"
kill "${PIDS[-1]}" 2>/dev/null || true
sleep 0.5
: >"$E2E_DIR/modem.log"
start_modem
start_krterm
wait_screen "Send initialization string?"
send_keys n
wait_screen "TERMINAL MODE"
wait_screen "Press Ctrl+Home for menu command screen"
sleep 1
send_keys M-d
wait_screen "xFer entry info"
send_keys Enter
wait_screen "Dialing First BBS"
wait_screen "Time 0"
sleep 1
send_keys Escape
wait_screen "xFer entry info" 10
for _ in $(seq 100); do grep -q 'ATDT111\\r' "$E2E_DIR/modem.log" && tail -n +2 "$E2E_DIR/modem.log" | grep -q '\\r\\r' && break; sleep 0.05; done
grep -q 'ATDT111\\r' "$E2E_DIR/modem.log" || fail "no dial in the modem's log: $(cat "$E2E_DIR/modem.log")"
sed -n '/ATDT111/,$p' "$E2E_DIR/modem.log" | tail -n +2 | grep -q '^\\r\\r' ||
  fail "ESC did not send two carriage returns: $(cat "$E2E_DIR/modem.log")"
send_keys Escape
sleep 0.3
stop_krterm
echo "dialer_redial: passed"
