#!/usr/bin/env bash
# Local echo while the far side sends a steady stream of numbered lines and
# the user types at the same time: the capture of the session holds every
# line in order and every typed letter in order, and the far side got the
# letters.  Then HANG-UP drops the line and connects again: the new session
# shows what is typed (echoed here, not by the far side) and the far side's
# answer, and sz on the far side sends a file that arrives whole.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
command -v sz >/dev/null || { echo "echo_while_receiving: skipped (no sz)"; exit 0; }

cd "$E2E_DIR"
mkdir -p src down
head -c 1000000 /dev/urandom > src/data.bin
TYPED=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ

# The far side.  First session: once "go" comes, numbered lines ("#1.",
# "#2.", ...) until the test asks it to stop, while every byte typed is
# kept in typed.bin (the far side does not echo).  Second session: one
# line read and answered, then sz.
cat > far.sh <<EOF
stty -echo
if [ -e session1 ]; then
  echo "second session"
  IFS= read -r line
  echo
  echo "got: \$line"
  cd src && sz -q data.bin
  echo "after the transfer"
  exec cat >/dev/null
fi
touch session1
echo "ready for the stream"
IFS= read -r go
stty -icanon min 1
(
  touch streaming
  i=0
  while [ ! -e stop ]; do
    seq \$((i + 1)) \$((i + 100)) | sed 's/.*/#&./'
    i=\$((i + 100))
    sleep 0.01
  done
  echo \$i > count
  echo "stream done"
) &
exec cat > typed.bin
EOF
"$KRHOST" "$E2E_DIR/host.sock" --term dumb --shell "cd '$E2E_DIR' && exec sh far.sh" &
PIDS+=($!)
for _ in $(seq 50); do [ -S host.sock ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=0 Echo=1 LineFeeds=0 DownloadDir="$E2E_DIR/down" \
  Music=0 >/dev/null

tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "ready for the stream" 30
sleep 0.8

# The capture file records the session as text lines.
send_keys M-k
wait_screen "Enter File For Capture"
send_keys Enter
wait_screen "Capture started"
sleep 0.8

# The stream runs while the letters are typed one by one.
send_keys go Enter
for _ in $(seq 300); do [ -e streaming ] && break; sleep 0.1; done
wait_screen "#" 30
for ((i = 0; i < ${#TYPED}; i++)); do
  send_keys "${TYPED:i:1}"
  sleep 0.02
done
for _ in $(seq 300); do [ "$(cat typed.bin 2>/dev/null)" = "$TYPED" ] && break; sleep 0.1; done
[ "$(cat typed.bin)" = "$TYPED" ] || fail "the far side got '$(cat typed.bin)', not $TYPED"
[ -e count ] && fail "the stream ended before the typing did"
touch stop
wait_screen "stream done" 30
lines=$(cat count)
sleep 0.5
send_keys M-k
wait_screen "Capture Off"
sleep 0.8

# An echoed letter lands wherever the stream's cursor is: inside a line, at
# its start, or over its first character after the carriage return.  Taken
# out again, the lines are the numbers 1 to the count, in order.
python3 - CAPTURE.FIL "$TYPED" "$lines" <<'PY' || fail "the capture does not hold the stream and the echo"
import re, sys
path, typed, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(path, encoding="latin-1").read().split("\n")
letters = "".join(c for line in lines for c in line if c in typed)
numbers = []
for line in lines:
    m = re.fullmatch(r"#?(\d+)\.", "".join(c for c in line if c not in typed).strip())
    if m:
        numbers.append(int(m.group(1)))
problems = []
if letters != typed:
    problems.append(f"echoed letters: {letters!r}")
if numbers != list(range(1, count + 1)):
    missing = sorted(set(range(1, count + 1)) - set(numbers))
    problems.append(f"{len(numbers)} numbered lines of {count}; missing {missing[:10]}")
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
[ "$lines" -ge 20 ] || fail "only $lines lines came"

# The line dropped and connected again.
send_keys M-h
wait_screen "Disconnecting pipe..."
sleep 0.8
wait_screen "*** CARRIER LOST ***" 30
sleep 0.8
send_keys M-h
wait_screen "Attempting to connect pipe..."
sleep 0.8
wait_screen "second session" 30
send_keys "typed again" Enter
wait_screen "got: typed again" 30
screen_text | grep -qx "typed again *" || fail "the typed line is not shown by the echo"

# The transfer started by sz on the far side.
for _ in $(seq 600); do cmp -s src/data.bin down/data.bin && break; sleep 0.1; done
cmp src/data.bin down/data.bin || fail "the download is not whole"
wait_screen "after the transfer" 30
for _ in $(seq 200); do screen_text | grep -q "File Transfer Information" || break; sleep 0.1; done

send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 200); do [ -f exit.txt ] && break; sleep 0.05; done
[ "$(cat exit.txt 2>/dev/null)" = "EXIT=0" ] || fail "exit status: $(cat exit.txt 2>/dev/null)"
echo "echo_while_receiving: passed ($lines lines, ${#TYPED} letters typed)"
