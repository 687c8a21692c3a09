#!/usr/bin/env bash
# One run of krterm downloading one file with Zmodem, for the window tests:
#   run_krterm.sh KRTERM KRCFG KRHOST NAME SIZE GO
# The far side (krhost) runs sz once krterm has connected and the file GO
# exists (the caller makes it when its window is served: krterm sends a
# transfer's records only to a window that was there when they were made),
# its output slowed down by a relay so that the transfer lasts a few
# seconds and the window can be watched.  krterm publishes its progress on $KRXFER_SOCKET
# (the caller's socket).  The run ends krterm once the file has arrived
# whole, and fails when it does not.
KRTERM=$1 KRCFG=$2 KRHOST=$3 NAME=$4 SIZE=$5 GO=$6
socket=${KRXFER_SOCKET:?the caller sets the status socket}
source "$(dirname "$0")/../e2e/lib.sh"
# lib.sh gives each run a socket of its own; here it is the window's.
export KRXFER_SOCKET=$socket
command -v sz >/dev/null || fail "no sz (lrzsz)"

cd "$E2E_DIR"
mkdir -p src down
head -c "$SIZE" /dev/urandom >"src/$NAME"
# About 80 KB a second: 4 KB at a time, 50 ms apart.
relay='$|=1; while (sysread(STDIN, $b, 4096)) { syswrite(STDOUT, $b); select(undef, undef, undef, 0.05) }'
"$KRHOST" "$E2E_DIR/far.sock" --term dumb --shell "until [ -e '$GO' ]; do sleep 0.1; done; cd '$E2E_DIR/src' && sz -q '$NAME' | perl -e '$relay'" &
PIDS+=($!)
for _ in $(seq 50); do [ -S far.sock ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/far.sock" Emulation=1 DownloadDir="$E2E_DIR/down" Music=0 >/dev/null
tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
for _ in $(seq $((600 * WAIT_SCALE))); do
  [ -f "down/$NAME" ] && cmp -s "src/$NAME" "down/$NAME" && break
  sleep 0.1
done
cmp "src/$NAME" "down/$NAME" || fail "the download did not arrive whole"
# Keys typed while a transfer runs are dropped: wait for its window to go.
for _ in $(seq 100); do screen_text | grep -q "File Transfer Information" || break; sleep 0.1; done
sleep 0.5
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq $((100 * WAIT_SCALE))); do [ -f exit.txt ] && break; sleep 0.05; done
[ -f exit.txt ] || fail "krterm did not end"
echo "run_krterm: $NAME downloaded, krterm ended"
