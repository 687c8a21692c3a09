#!/usr/bin/env bash
# Zmodem with a real peer: sz on the far side starts a download by itself
# (auto-receive) and the file arrives byte-identical in DownloadDir; SEND
# FILES with Zmodem delivers a file whose name holds a blank to rz, gathered
# on the batch send list.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
command -v sz >/dev/null && command -v rz >/dev/null || { echo "zmodem_transfers: skipped (no sz/rz)"; exit 0; }

cd "$E2E_DIR"
mkdir -p src down up
head -c 10000000 /dev/urandom > "src/big file.bin"
printf 'hello\n' > src/small.txt
: > src/empty.bin

# Download: the far side runs sz as soon as krterm connects.
"$KRHOST" "$E2E_DIR/dl.sock" --term dumb --shell "cd '$E2E_DIR/src' && exec sz -q 'big file.bin' empty.bin small.txt" &
PIDS+=($!)
for _ in $(seq 50); do [ -S dl.sock ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/dl.sock" Emulation=1 DownloadDir="$E2E_DIR/down" Music=0 Log=1 >/dev/null

# The three source files arrived byte-identical in directory $1.
same_as_sources() {
  for f in "big file.bin" small.txt empty.bin; do cmp "src/$f" "$1/$f" || fail "$1/$f differs"; done
}

# Waits until the usage log holds a line with the given text.
wait_log() {
  for _ in $(seq 200); do grep -qF -- "$1" KRUSE.LOG 2>/dev/null && return 0; sleep 0.05; done
  fail "the usage log has no line with: $1 (it holds: $(cat KRUSE.LOG 2>/dev/null))"
}
tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
for _ in $(seq 300); do [ -f "down/small.txt" ] && break; sleep 0.1; done
[ -f "down/small.txt" ] || fail "the download did not finish"
# Keys typed while a transfer runs are dropped: wait for its window to go.
for _ in $(seq 100); do screen_text | grep -q "File Transfer Information" || break; sleep 0.1; done
sleep 0.5
same_as_sources down
wait_log "Receive to $E2E_DIR/down using Zmodem-32 batch protocol"
wait_log "File big file.bin, size 10000000"
wait_log "File empty.bin, size 0"
wait_log "File(s) received successfully"
# The far side has closed the line; the transfer must not have dialled it
# again (a second session would bring a second copy of every file).
sleep 2
[ "$(ls down | wc -l)" -eq 3 ] || fail "download directory holds: $(ls down | tr '\n' ' ')"
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 100); do [ -f exit.txt ] && break; sleep 0.05; done
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
rm -f exit.txt

# Upload: the far side runs rz; SEND FILES (PgUp), Zmodem, a quoted name.
"$KRHOST" "$E2E_DIR/ul.sock" --term dumb --shell "cd '$E2E_DIR/up' && exec rz -q" &
PIDS+=($!)
for _ in $(seq 50); do [ -S ul.sock ] && break; sleep 0.1; done
"$KRCFG" PipeName="$E2E_DIR/ul.sock" >/dev/null
tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
wait_screen "Press Ctrl+Home"
sleep 0.5
send_keys PPage
wait_screen "Send Files"
send_keys Enter
# The batch send list: its field starts in krterm's directory and stays in
# the directory of the last name added with Enter; Enter on the bare
# directory starts the upload.
wait_screen "Send Batch"
for f in "src/big file.bin" empty.bin small.txt; do
  send_keys -l "$f"
  send_keys Enter
done
wait_screen "small   .txt"
send_keys Enter
for _ in $(seq 300); do [ -f "up/small.txt" ] && break; sleep 0.1; done
sleep 0.5
same_as_sources up
wait_log "Send file(s) \"$E2E_DIR/src/big file.bin\" \"$E2E_DIR/src/empty.bin\""
wait_log "File(s) sent successfully"
echo "zmodem_transfers: passed"
