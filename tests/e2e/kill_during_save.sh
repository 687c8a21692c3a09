#!/usr/bin/env bash
# The program killed at random moments while it saves its files at the exit:
# every file on disk is always a whole old or a whole new version, never cut
# short.  KILL_ROUNDS sets the number of rounds (default 25).
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
ROUNDS=${KILL_ROUNDS:-25}

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell 'echo remote ready; cat' --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=3 >/dev/null

# One start under tmux makes the macro file (the key set is asked once).
tmux_start "$KRTERM"
choose_keyset
wait_screen "remote ready"
tmux -S "$TMUX_SOCKET" kill-server
for _ in $(seq 100); do [ -s VT102.EMU ] && break; sleep 0.05; done

# One orderly headless run, then the files as every later save writes them.
"$KRTERM" </dev/null >/dev/null 2>&1 &
pid=$!
sleep 1.5
kill -TERM "$pid"
wait "$pid" || fail "the orderly exit ended with $?"
mkdir saved
FILES="KR.CFG KR.MAC KR.MHF KR.XLT VT102.EMU"
for f in $FILES; do
  [ -s "$f" ] || fail "$f was not written"
  cp "$f" saved/
done

# Each round: a headless start (no terminal), the orderly exit asked for with
# SIGTERM, and SIGKILL a random moment (up to 12 ms, about as long as the
# saves take) later.  The timing is done in Python: a shell's sleep is
# coarser than the whole save.
cat > rounds.py <<'PY'
import os, random, signal, subprocess, sys, time
krterm, rounds = sys.argv[1], int(sys.argv[2])
files = sys.argv[3:]
saved = {f: open("saved/" + f, "rb").read() for f in files}
for n in range(1, rounds + 1):
    p = subprocess.Popen([krterm], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    time.sleep(1.2 + random.random() * 0.3)
    p.send_signal(signal.SIGTERM)
    end = time.perf_counter() + random.random() * 0.012
    while time.perf_counter() < end:
        pass
    p.kill()
    p.wait()
    for f in files:
        data = open(f, "rb").read()
        if data != saved[f]:
            print(f"round {n}: {f} is {len(data)} bytes, not the whole file", file=sys.stderr)
            sys.exit(1)
PY
python3 rounds.py "$KRTERM" "$ROUNDS" $FILES || fail "a file was left cut"
echo "kill_during_save: passed ($ROUNDS rounds)"
