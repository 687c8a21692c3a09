# Helpers for end-to-end runs of krterm under tmux.  Sourced by the scripts.
set -euo pipefail

E2E_DIR=$(mktemp -d /tmp/kre2e-XXXXXX)
TMUX_SOCKET="$E2E_DIR/tmux.sock"
SESSION=kr
PIDS=()

e2e_cleanup() {
  tmux -S "$TMUX_SOCKET" kill-server 2>/dev/null || true
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$E2E_DIR" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_DIR" 2>/dev/null; } || true
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# Starts a command in a detached tmux session of 80x25.
tmux_start() {
  tmux -S "$TMUX_SOCKET" -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 "$@"
}

screen_text() { tmux -S "$TMUX_SOCKET" capture-pane -p -t "$SESSION"; }

send_keys() { tmux -S "$TMUX_SOCKET" send-keys -t "$SESSION" "$@"; }

# Waits until the screen shows a text (fixed string), up to $2 seconds.
wait_screen() {
  local text=$1 limit=${2:-10}
  for _ in $(seq $((limit * 20))); do
    screen_text | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "screen never showed: $text"
}

# Waits until a file holds a given byte string (as printf %q-free hex), up to $3 seconds.
wait_file_hex() {
  local file=$1 hex=$2 limit=${3:-10}
  for _ in $(seq $((limit * 20))); do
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
