#!/usr/bin/env bash
# The program killed at random moments while it saves its files at the exit:
# every file on disk is always a whole old or a whole new version, never cut
# short and never anything between.  Before each round the files the exit
# writes hold an old version that the save replaces with a different one:
#   KR.CFG     as krcfg made it, without protocol entries (every start fills
#              in the built-in ones);
#   KR.MAC     a byte after the end of the first macro's text, which the load
#              drops and the save writes as zero.
# VT102.EMU is written at the end of the start-up and again at the exit with
# the same bytes; KR.MHF and KR.XLT are not written at the exit.  These must
# stay as they are.
# KILL_ROUNDS sets the number of rounds (default 25).
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
ROUNDS=${KILL_ROUNDS:-25}

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell 'echo remote ready; cat' --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=3 >/dev/null
mkdir old new
cp KR.CFG old/

# One start under tmux makes the macro file (the key set is asked once).
tmux_start "$KRTERM"
choose_keyset
wait_screen "remote ready"
pid=$(pane_pid)
tmux -S "$TMUX_SOCKET" kill-server
# Its exit saves too: it must be over before the old versions are put back.
for _ in $(seq $((200 * WAIT_SCALE))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the first run did not end"
for f in KR.MAC VT102.EMU KR.MHF KR.XLT; do [ -s "$f" ] || fail "$f was not written"; done
cp VT102.EMU KR.MHF KR.XLT old/
python3 - <<'PY'
mac = bytearray(open("KR.MAC", "rb").read())
assert mac[100] == 0, "the first macro's text fills its record"
mac[100] = ord("X")
open("old/KR.MAC", "wb").write(mac)
PY

# One orderly headless run from the old versions makes the new ones.  The
# transfer status socket appears once the start-up is over, just before the
# terminal threads start.
CHANGED="KR.CFG KR.MAC" KEPT="VT102.EMU KR.MHF KR.XLT"
cp old/* .
rm -f "$KRXFER_SOCKET"
"$KRTERM" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq $((200 * WAIT_SCALE))); do [ -S "$KRXFER_SOCKET" ] && break; sleep 0.05; done
[ -S "$KRXFER_SOCKET" ] || fail "the headless start never opened $KRXFER_SOCKET"
sleep 0.1
kill -TERM "$pid"
wait "$pid" || fail "the orderly exit ended with $?"
for f in $CHANGED $KEPT; do
  [ -s "$f" ] || fail "$f was not written"
  cp "$f" new/
done
for f in $CHANGED; do
  cmp -s old/$f new/$f && fail "the exit left $f as it was: old and new cannot be told apart"
done
for f in $KEPT; do cmp -s old/$f new/$f || fail "the exit changed $f"; done

# Each round: the old versions back in place, a headless start (no
# terminal), the orderly exit asked for with SIGTERM once the start-up is
# over, and SIGKILL a random moment (up to 30 ms: the last save ends some 4
# to 25 ms after SIGTERM) later.  A SIGTERM during the start-up would be taken only
# when it ends, long after the kill.  The timing is done in Python: a
# shell's sleep is coarser than the whole save.
cat > rounds.py <<'PY'
import os, random, signal, subprocess, sys, time
krterm, rounds, changed, kept = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4].split()
ready_limit = 10 * int(sys.argv[5])
sock = os.environ["KRXFER_SOCKET"]
old = {f: open("old/" + f, "rb").read() for f in changed + kept}
new = {f: open("new/" + f, "rb").read() for f in changed}
counts = {f: {"old": 0, "new": 0} for f in changed}
for n in range(1, rounds + 1):
    for f, data in old.items():
        with open(f, "wb") as out:
            out.write(data)
    # A killed run leaves its socket behind.
    if os.path.exists(sock):
        os.unlink(sock)
    p = subprocess.Popen([krterm], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    start = time.monotonic()
    while not os.path.exists(sock):
        if p.poll() is not None or time.monotonic() - start > ready_limit:
            print(f"round {n}: the start-up never opened {sock}", file=sys.stderr)
            p.kill()
            sys.exit(1)
        time.sleep(0.005)
    time.sleep(random.random() * 0.05)
    p.send_signal(signal.SIGTERM)
    end = time.perf_counter() + random.random() * 0.030
    while time.perf_counter() < end:
        pass
    p.kill()
    p.wait()
    for f in changed + kept:
        data = open(f, "rb").read()
        if data == old[f]:
            version = "old"
        elif f in new and data == new[f]:
            version = "new"
        else:
            print(f"round {n}: {f} ({len(data)} bytes) is neither the old version ({len(old[f])} bytes)"
                  + (f" nor the new one ({len(new[f])} bytes)" if f in new else ""), file=sys.stderr)
            sys.exit(1)
        if f in counts:
            counts[f][version] += 1
for f in changed:
    print(f"{f}: old {counts[f]['old']}, new {counts[f]['new']}")
PY
python3 rounds.py "$KRTERM" "$ROUNDS" "$CHANGED" "$KEPT" "$WAIT_SCALE" || fail "a file was left neither old nor new"
echo "kill_during_save: passed ($ROUNDS rounds)"
