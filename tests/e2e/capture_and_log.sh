#!/usr/bin/env bash
# CAPTURE asks for the file (offering CaptureFile) and captures the session
# as text lines; CAPTURE again stops it.  The usage log gets time-stamped
# lines for start, capture and dump; DUMP SCREEN writes the screen rows.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --term dumb \
  --shell 'stty -echo; read x; printf "first line   \r\n\r\n\r\n\r\nsecond\r\n"; cat' &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=0 Log=1 LogFile=use.log >/dev/null

tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Log started to use.log"
wait_screen "Press Ctrl+Home"
sleep 0.8

send_keys M-k
wait_screen "Enter File For Capture"
wait_screen "CAPTURE.FIL"
send_keys Enter
wait_screen "Capture started"
sleep 0.8
send_keys "go" Enter
wait_screen "second"
send_keys M-k
wait_screen "Capture Off"
sleep 0.8
# Trailing blanks go, and a run of empty lines becomes one.
expected=$'first line\n\nsecond\n'
[ "$(cat CAPTURE.FIL)"$'\n' = "$expected" ] || { od -c CAPTURE.FIL | head >&2; fail "capture file"; }

send_keys M-u
wait_screen "Dump screen to what file or device?"
send_keys Enter
sleep 0.5
[ -f DUMP.SCR ] || fail "no dump file"
grep -q "first line" DUMP.SCR || fail "dump lacks the screen text"

send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 100); do [ -f exit.txt ] && break; sleep 0.05; done
pattern='^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} \| '
for message in "Logging started" "Capture to CAPTURE.FIL started" "Capture turned off" "Screen dump to DUMP.SCR" "Log off"; do
  grep -qE "$pattern$message\$" use.log || { cat use.log >&2; fail "log lacks: $message"; }
done
[ "$("$KRCFG" Log)" = 1 ] || fail "Log not kept on for the next start"
echo "capture_and_log: passed"
