#!/usr/bin/env bash
# A Zmodem download from sz that does not finish: once cancelled with ESC,
# once because the far side vanished.  Either way the transfer window goes,
# the partial file stays in DownloadDir holding the first bytes of the
# source, and the terminal goes on working.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
command -v sz >/dev/null || { echo "zmodem_cancel: skipped (no sz)"; exit 0; }
command -v python3 >/dev/null || { echo "zmodem_cancel: skipped (no python3)"; exit 0; }

cd "$E2E_DIR"
mkdir -p src down1 down2
SIZE=4000000
head -c $SIZE /dev/urandom > src/big.bin
# sz's output reaches the line 4 KiB every 10 ms at most, so the download
# lasts ten seconds or more and can be interrupted in the middle.
cat > throttle.py <<'EOF'
import os, time
while True:
    block = os.read(0, 4096)
    if not block:
        break
    while block:
        block = block[os.write(1, block):]
    time.sleep(0.01)
EOF

# Starts a host on socket $1 whose shell sends big.bin through the throttle
# and then becomes sh; points KR.CFG at it with DownloadDir $2; starts krterm.
start_download() {
  local sock="$E2E_DIR/$1"
  "$KRHOST" "$sock" --term dumb \
    --shell "cd '$E2E_DIR/src' && sz -q big.bin | python3 '$E2E_DIR/throttle.py'; exec sh" &
  HOST_PID=$!
  PIDS+=("$HOST_PID")
  for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.1; done
  [ -S "$sock" ] || fail "krhost did not listen on $sock"
  "$KRCFG" Port=9 PipeName="$sock" Emulation=1 DownloadDir="$E2E_DIR/$2" Music=0 >/dev/null
  rm -f exit.txt
  tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
}

file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# Waits until the progress window is up and the partial file has grown.
wait_mid_transfer() {
  local file=$1
  wait_screen "File Transfer Information" 60
  for _ in $(seq 600); do [ "$(file_size "$file")" -ge 300000 ] && break; sleep 0.1; done
  [ "$(file_size "$file")" -ge 300000 ] || fail "$file holds only $(file_size "$file") bytes"
}

wait_window_gone() {
  for _ in $(seq 400); do screen_text | grep -qF "File Transfer Information" || return 0; sleep 0.05; done
  fail "the transfer window stayed"
}

# The partial file is kept: shorter than the source and a prefix of it.
check_partial() {
  local file=$1 size
  size=$(file_size "$file")
  if [ "$size" -eq 0 ] || [ "$size" -ge $SIZE ]; then fail "$file holds $size bytes"; fi
  cmp -n "$size" src/big.bin "$file" || fail "$file is not the start of the source"
}

exit_krterm() {
  send_keys M-x
  wait_screen "Are you sure you want to exit?"
  send_keys y
  for _ in $(seq 200); do [ -f exit.txt ] && break; sleep 0.05; done
  [ "$(cat exit.txt 2>/dev/null)" = "EXIT=0" ] || fail "exit status: $(cat exit.txt 2>/dev/null)"
  tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
}

# 1. ESC in the progress window.
start_download dl1.sock down1
choose_keyset
wait_mid_transfer down1/big.bin
send_keys Escape
wait_window_gone
# Terminal mode: the status line is back at the bottom (what the transfer
# left on the line may have scrolled the top rows away).
wait_screen "▒ KR ▒ PIPE"
check_partial down1/big.bin
kept=$(file_size down1/big.bin)
# The far side is a shell again once sz has given up.  Bytes of the
# cancelled transfer may reach it first as a junk line, hence the Enter
# before each try; the quotes keep the typed line from showing ALIVE.
alive=0
for _ in 1 2 3; do
  send_keys Enter
  send_keys "echo AL''IVE" Enter
  for _ in $(seq 160); do screen_text | grep -qF ALIVE && { alive=1; break; }; sleep 0.05; done
  if [ $alive = 1 ]; then break; fi
done
[ $alive = 1 ] || fail "the far side's shell did not answer after the cancel"
[ "$(file_size down1/big.bin)" = "$kept" ] || fail "the partial file still grew after the cancel"
if screen_text | grep -qF "File Transfer Information"; then fail "a transfer started again"; fi
exit_krterm

# 2. The far side vanishes: krhost is killed, the socket closes mid-transfer.
start_download dl2.sock down2
wait_mid_transfer down2/big.bin
kill -KILL "$HOST_PID"
wait "$HOST_PID" 2>/dev/null || true
wait_screen "Carrier lost" 15
wait_window_gone
wait_screen "Offline" 10
check_partial down2/big.bin
exit_krterm
echo "zmodem_cancel: passed"
