#!/usr/bin/env bash
# A far side that sends 1,000 BEL bytes and then 1,000 ENQ bytes, each burst
# followed by a line of text, to krterm in VT-102: the text after each burst
# is shown, and what comes back is whole answerbacks, fewer than were asked.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
cat >"$E2E_DIR/far_side.py" <<'PY'
import os, socket, sys, threading, time

path, out = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX)
server.bind(path)
server.listen(1)
line, _ = server.accept()
open(os.path.join(out, "connected"), "w").close()

def keep_replies():
    with open(os.path.join(out, "received.bin"), "ab") as f:
        while True:
            data = line.recv(4096)
            if not data:
                return
            f.write(data)
            f.flush()

threading.Thread(target=keep_replies, daemon=True).start()
# Each burst goes when the test asks for it.
for name, byte in (("bells", b"\a"), ("enquiries", b"\x05")):
    while not os.path.exists(os.path.join(out, name)):
        time.sleep(0.02)
    line.sendall(byte * 1000 + b"after the " + name.encode() + b"\r\n")
time.sleep(600)
PY
python3 "$E2E_DIR/far_side.py" "$E2E_DIR/line.sock" "$E2E_DIR" &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/line.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/line.sock" Emulation=3 ModemInit= >/dev/null

tmux_start "$KRTERM; sleep 60"
choose_keyset
for _ in $(seq 100); do [ -f "$E2E_DIR/connected" ] && break; sleep 0.1; done
[ -f "$E2E_DIR/connected" ] || fail "krterm never connected"
sleep 0.5

touch "$E2E_DIR/bells"
wait_screen "after the bells" 60
touch "$E2E_DIR/enquiries"
wait_screen "after the enquiries" 60

# The replies: whole answerbacks, at least one, and far fewer than 1,000.
answerback="Kestrune 2.1"
previous=-1
for _ in $(seq 100); do
  size=$(stat -c %s "$E2E_DIR/received.bin" 2>/dev/null || echo 0)
  [ "$size" -gt 0 ] && [ "$size" = "$previous" ] && break
  previous=$size
  sleep 0.5
done
replies=$(cat "$E2E_DIR/received.bin")
count=$(grep -o "$answerback" <<<"$replies" | wc -l)
[ "$count" -ge 1 ] || fail "no answerback came back"
[ "$count" -lt 1000 ] || fail "every one of the 1,000 enquiries was answered"
[ "$replies" = "$(printf "$answerback%.0s" $(seq "$count"))" ] || fail "replies are not whole answerbacks: $replies"
echo "bells_and_enquiries: passed ($count answerbacks)"
