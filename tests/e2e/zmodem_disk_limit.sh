#!/usr/bin/env bash
# A Zmodem download larger than the file size limit (ulimit -f) krterm runs
# under: the program goes on, the transfer window says "Disk write error"
# and why, the partial file stays with the bytes up to the limit, the far
# side is cancelled and its shell answers again, and Alt-X still leaves the
# full screen and saves the configuration.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
command -v sz >/dev/null || { echo "zmodem_disk_limit: skipped (no sz)"; exit 0; }

cd "$E2E_DIR"
mkdir -p src down
head -c 400000 /dev/urandom > src/big.bin
LIMIT_KIB=100

"$KRHOST" "$E2E_DIR/dl.sock" --term dumb --shell "cd '$E2E_DIR/src' && sz -q big.bin; exec sh" &
PIDS+=($!)
for _ in $(seq 50); do [ -S dl.sock ] && break; sleep 0.1; done
[ -S dl.sock ] || fail "krhost did not listen"
"$KRCFG" Port=9 PipeName="$E2E_DIR/dl.sock" Emulation=1 DownloadDir="$E2E_DIR/down" Music=0 Log=1 >/dev/null
touch -d '2000-01-01' KR.CFG

tmux_start "ulimit -f $LIMIT_KIB; $KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Disk write error" 30
wait_screen "File too large" 5
for _ in $(seq 200); do screen_text | grep -qF "File Transfer Information" || break; sleep 0.05; done
wait_screen "▒ KR ▒ PIPE"
[ -f exit.txt ] && fail "krterm ended: $(cat exit.txt)"

size=$(stat -c %s down/big.bin)
[ "$size" -eq $((LIMIT_KIB * 1024)) ] || fail "the partial file holds $size bytes"
cmp -n "$size" src/big.bin down/big.bin || fail "the partial file is not the start of the source"
grep -qF "Disk write error on big.bin: File too large" KRUSE.LOG || fail "usage log: $(cat KRUSE.LOG)"
grep -qF "Error while receiving files, transfer terminated" KRUSE.LOG || fail "usage log: $(cat KRUSE.LOG)"

# The far side's shell answers once sz has given up.
alive=0
for _ in 1 2 3; do
  send_keys Enter
  send_keys "echo AL''IVE" Enter
  for _ in $(seq 160); do screen_text | grep -qF ALIVE && { alive=1; break; }; sleep 0.05; done
  [ $alive = 1 ] && break
done
[ $alive = 1 ] || fail "the far side's shell did not answer after the disk error"

send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 200); do [ -f exit.txt ] && break; sleep 0.05; done
[ "$(cat exit.txt 2>/dev/null)" = "EXIT=0" ] || fail "exit status: $(cat exit.txt 2>/dev/null)"
[ "$(tmux -S "$TMUX_SOCKET" display-message -p -t "$SESSION" '#{alternate_on}')" = 0 ] ||
  fail "the terminal stayed in full-screen mode"
[ "$(stat -c %Y KR.CFG)" -gt "$(date -d '2001-01-01' +%s)" ] || fail "KR.CFG was not saved"
echo "zmodem_disk_limit: passed"
