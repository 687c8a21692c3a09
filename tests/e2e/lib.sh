# Helpers for end-to-end runs of krterm under tmux.  Sourced by the scripts.
set -euo pipefail

E2E_DIR=$(mktemp -d /tmp/kre2e-XXXXXX)
TMUX_SOCKET="$E2E_DIR/tmux.sock"
SESSION=kr
PIDS=()
# Each run has its own transfer status socket, so another copy of krterm on
# the machine (a user's, another test's) does not make this one say so on
# the screen the test reads.
export KRXFER_SOCKET="$E2E_DIR/krxfer.sock"

# A ThreadSanitizer build of krterm (and of the tools beside it) writes its
# reports into a directory of this run instead of the terminal, where tmux
# would swallow them; any report fails the script.  The programs started
# from here carry a mark in their environment, so that the end of the run
# can wait for them to finish (their last reports are written as they exit).
# The programs end with _exit, so no static destructors run for other
# threads to race with: the pause ThreadSanitizer makes before each exit to
# catch such races is left out (it made every exit of krterm and every krcfg
# call take a second or more).  Under it, the program is several times
# slower: the waits for the screen allow three times as long.
TSAN_REPORTS=
WAIT_SCALE=1
if [ -n "${KRTERM:-}" ] && [ -f "$KRTERM" ] && grep -q __tsan_init "$KRTERM"; then
  TSAN_REPORTS="$E2E_DIR/tsan-reports"
  mkdir "$TSAN_REPORTS"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-} log_path=$TSAN_REPORTS/report atexit_sleep_ms=0"
  export KR_E2E_RUN="$E2E_DIR"
  WAIT_SCALE=3
fi

# True while a program of the build directory started by this run still runs.
e2e_own_programs_run() {
  local bin environ exe
  bin=$(dirname "$(realpath "$KRTERM")")
  for environ in $(grep -lzx "KR_E2E_RUN=$E2E_DIR" /proc/[0-9]*/environ 2>/dev/null); do
    exe=$(readlink "${environ%/environ}/exe" 2>/dev/null) || continue
    [ "$(dirname "$exe")" = "$bin" ] && return 0
  done
  return 1
}

e2e_cleanup() {
  local status=$?
  tmux -S "$TMUX_SOCKET" kill-server 2>/dev/null || true
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$TSAN_REPORTS" ]; then
    # krterm ends in order on the tmux server's SIGHUP; that exit is checked too.
    for _ in $(seq 300); do e2e_own_programs_run || break; sleep 0.1; done
    if [ -n "$(ls -A "$TSAN_REPORTS")" ]; then
      echo "FAIL: ThreadSanitizer reports:" >&2
      cat "$TSAN_REPORTS"/* >&2
      status=1
    fi
  fi
  rm -rf "$E2E_DIR" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_DIR" 2>/dev/null; } || true
  exit "$status"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# A pseudo-terminal pair made by socat: krterm's line is $E2E_DIR/dev, the far
# side is $E2E_DIR/remote.
start_pty_pair() {
  socat PTY,link="$E2E_DIR/dev",raw,echo=0 PTY,link="$E2E_DIR/remote",raw,echo=0 &
  PIDS+=($!)
  for _ in $(seq 50); do [ -e "$E2E_DIR/remote" ] && break; sleep 0.1; done
  [ -e "$E2E_DIR/remote" ] || fail "socat made no pty pair"
}

# Starts a command in a detached tmux session of 80x25.  Right after the
# last session was killed, the server may still be exiting and drop the new
# client ("server exited unexpectedly"): the start is asked again then.
tmux_start() {
  local _
  for _ in 1 2 3 4 5; do
    tmux -S "$TMUX_SOCKET" -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 "$@" && return 0
    sleep 0.2
  done
  fail "tmux did not start a session"
}

screen_text() { tmux -S "$TMUX_SOCKET" capture-pane -p -t "$SESSION"; }

send_keys() { tmux -S "$TMUX_SOCKET" send-keys -t "$SESSION" "$@"; }

# Waits until the screen shows a text (fixed string), up to $2 seconds.
wait_screen() {
  local text=$1 limit=${2:-10}
  for _ in $(seq $((limit * 20 * WAIT_SCALE))); do
    screen_text | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "screen never showed: $text"
}

# Waits until a file holds a given byte string (as printf %q-free hex), up to $3 seconds.
wait_file_hex() {
  local file=$1 hex=$2 limit=${3:-10}
  for _ in $(seq $((limit * 20 * WAIT_SCALE))); do
    [ -f "$file" ] && [ "$(od -An -v -tx1 "$file" | tr -d ' \n')" = "$hex" ] && return 0
    sleep 0.05
  done
  fail "$file holds $(od -An -v -tx1 "$file" 2>/dev/null | tr -d ' \n'), wanted $hex"
}

pane_pid() { tmux -S "$TMUX_SOCKET" display-message -p -t "$SESSION" '#{pane_pid}'; }

# A first start without KR.MAC asks for the key set; Enter takes the first.
choose_keyset() {
  wait_screen "Choose the key set you wish to emulate"
  send_keys Enter
}

# REXX lines that log on to the scripted remote (guest, sesame) and open its
# echo line ("Say something:"): the start the script tests' scripts share.
rexx_logon_to_echo() {
  printf '%s\n' 'call SetKR "TIMEOUT", 20' 'call SendKR "^M"' 'call FindKR "Username:"' 'call SendKR "guest^M"' \
    'call FindKR "Password:"' 'call SendKR "sesame^M"' 'call FindKR "Choice?"' 'call SendKR "E"' \
    'call FindKR "Say something:"'
}
