#!/usr/bin/env bash
# External protocol programs on a serial line (one end of a socat pty pair):
# the entries krterm adds for the rz/sz and kermit programs it finds receive
# a file from the far side and send one, typed with a blank in its name, to
# it; each program runs with the line as its
# standard input and output and %3 naming it, the files arrive byte-identical
# where the templates put them, and afterwards the terminal is the far
# side's again: typed text comes back as the far side's echo.
KRTERM=$1 KRCFG=$2
# The far side of the Zmodem transfers is our own engine: sz and rz flush
# the line as they exit, and on a pty pair that throws away their closing
# "OO" before socat has passed it on, so the other side waits for it.
ZPEER=$(dirname "$KRTERM")/tests/kr_zpeer
source "$(dirname "$0")/lib.sh"
command -v sz >/dev/null && command -v rz >/dev/null || { echo "external_protocols: skipped (no sz/rz)"; exit 0; }
HAVE_KERMIT=1
command -v kermit >/dev/null || { HAVE_KERMIT=0; echo "external_protocols: no kermit, its part is left out"; }

cd "$E2E_DIR"
mkdir -p src down up
head -c 300000 /dev/urandom > src/zdown.bin
head -c 200000 /dev/urandom > "src/z up.bin"
head -c 150000 /dev/urandom > src/kdown.bin
head -c 120000 /dev/urandom > "src/k up.bin"

start_pty_pair
[ -x "$ZPEER" ] || fail "no $ZPEER"
# The far end stays open between the far side's programs.
exec 3<>"$E2E_DIR/remote"

# Automatic downloads off: the far side's sz must not start the built-in
# Zmodem receiver, the user picks the external entry.
"$KRCFG" Port=1 Speed=38400 ModemInit= Emulation=0 Echo=0 RtsCts=0 AutoDownload=0 Music=0 Log=1 \
  DownloadDir="$E2E_DIR/down" UploadDir="$E2E_DIR/src" >/dev/null
echo "#!/bin/sh
KRTERM_COM1=$E2E_DIR/dev exec $KRTERM
" >"$E2E_DIR/start.sh"
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Send initialization string?"
send_keys n
wait_screen "TERMINAL MODE"
sleep 0.3

wait_log() {
  for _ in $(seq 200); do grep -qF -- "$1" KRUSE.LOG 2>/dev/null && return 0; sleep 0.05; done
  fail "the usage log has no line with: $1 (it holds: $(cat KRUSE.LOG 2>/dev/null))"
}

# Runs a far-side program on the remote end of the line, in directory $1.
far_side() {
  local dir=$1
  shift
  (cd "$dir" && exec "$@" <>"$E2E_DIR/remote" >&0 2>>"$E2E_DIR/far.err") &
  FAR=$!
  PIDS+=($FAR)
}

wait_far_side() {
  local status=0
  for _ in $(seq $((600 * WAIT_SCALE))); do kill -0 "$FAR" 2>/dev/null || break; sleep 0.1; done
  wait "$FAR" || status=$?
  [ "$status" = 0 ] || fail "far side $* ended with $status: $(cat far.err)"
}

# The transfer's screen is gone and the terminal is back.
wait_terminal() {
  for _ in $(seq $((300 * WAIT_SCALE))); do
    screen_text | grep -qE "Receive File|Send Files|Filename to" || return 0
    sleep 0.1
  done
  fail "the transfer did not end"
}

# Picks an entry of the receive (PgDn) or send (PgUp) menu by its hot letter.
choose() {
  local key=$1 title=$2 hot=$3
  send_keys "$key"
  wait_screen "$title"
  send_keys "$hot"
}

# Replaces the text of the file prompt with $1 and starts the transfer.
answer_prompt() {
  wait_screen "Filename to send"
  send_keys End
  for _ in $(seq 90); do send_keys BSpace; done
  send_keys -l "$1"
  send_keys Enter
}

# Download with rz: the far side's sender is waiting for a receiver.
far_side src "$ZPEER" send zdown.bin
sleep 0.5
choose PageDown "Receive File" r
wait_far_side zmodem sender
wait_terminal
cmp src/zdown.bin down/zdown.bin || fail "zdown.bin differs"
wait_log "Receive file(s) $E2E_DIR/down using Zmodem (rz/sz) protocol"
wait_log "File(s) received successfully"

# Upload with sz: a typed name with a blank, in double quotes.
far_side up "$ZPEER" receive .
sleep 0.5
choose PageUp "Send Files" r
answer_prompt "\"$E2E_DIR/src/z up.bin\""
wait_far_side zmodem receiver
wait_terminal
cmp "src/z up.bin" "up/z up.bin" || fail "z up.bin differs"
wait_log "Send file(s) \"$E2E_DIR/src/z up.bin\" using Zmodem (rz/sz) protocol"
wait_log "File(s) sent successfully"

if [ "$HAVE_KERMIT" = 1 ]; then
  # Download with kermit -r: the far side's kermit sends.
  far_side src kermit -Y -q -l 0 -s kdown.bin
  sleep 0.5
  choose PageDown "Receive File" K
  wait_far_side kermit
  wait_terminal
  cmp src/kdown.bin down/kdown.bin || fail "kdown.bin differs"
  wait_log "Receive file(s) $E2E_DIR/down using Kermit protocol"

  # Upload with kermit -s.
  far_side up kermit -Y -q -l 0 -r
  sleep 0.5
  choose PageUp "Send Files" K
  answer_prompt "\"$E2E_DIR/src/k up.bin\""
  wait_far_side kermit
  wait_terminal
  cmp "src/k up.bin" "up/k up.bin" || fail "k up.bin differs"
  wait_log "Send file(s) \"$E2E_DIR/src/k up.bin\" using Kermit protocol"
fi
[ "$(grep -c "transfer terminated" KRUSE.LOG)" = 0 ] || fail "a transfer failed: $(cat KRUSE.LOG)"

# The terminal is usable again: the far side echoes what it gets, and what
# is typed comes back on the screen (local echo is off).  The far side's
# kermit left its end of the pair in its own modes: raw again for cat.
stty -F "$E2E_DIR/remote" raw -echo
far_side . cat
sleep 0.3
send_keys -l "typed after the transfers"
wait_screen "typed after the transfers"
kill "$FAR" 2>/dev/null || true
echo "external_protocols: passed"
