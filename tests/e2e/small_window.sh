#!/usr/bin/env bash
# krterm in a terminal smaller than its 80x25 display, against the local
# host.  At 60x20 the terminal shows the top-left 60x20 of the display: a
# line longer than 60 columns printed by the far side is cut at column 60
# (the emulation still wraps it at 80), the rows below row 20 and the status
# line are left out, and the cursor, which sits on a row the window does not
# have, is hidden rather than moved.  The key help screen opened while small
# is cut the same way and closes again.  Grown to 100x30 and back to 80x25,
# the whole display is redrawn: the same rows, the rest of the terminal
# blank, the status line on row 25 and the cursor on the prompt.
KRTERM=$1 KRCFG=$2 KRHOST=$3
if ! command -v tic >/dev/null; then
  echo "small_window: skipped (tic is not installed)"
  exit 0
fi
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

export HOME=$E2E_DIR/home SHELL=/bin/bash KRTERM_HOME=$E2E_DIR/kr XDG_RUNTIME_DIR=$E2E_DIR/run
export KRTERM_BIN=$(cd "$(dirname "$KRTERM")" && pwd) LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
printf 'PS1="$ "\n' >"$HOME/.profile"

resize() { tmux -S "$TMUX_SOCKET" resize-window -t "$SESSION" -x "$1" -y "$2"; }
# Cursor column, row and whether it is shown (1) or hidden (0).
cursor() { tmux -S "$TMUX_SOCKET" display-message -p -t "$SESSION" '#{cursor_x} #{cursor_y} #{cursor_flag}'; }
# Waits until the whole screen is exactly the text given, up to 10 seconds.
wait_whole_screen() {
  local label=$1 want=$2
  for _ in $(seq $((200 * WAIT_SCALE))); do
    [ "$(screen_text)" = "$want" ] && return 0
    sleep 0.05
  done
  echo "--- wanted / shown ---" >&2
  diff <(printf '%s\n' "$want") <(screen_text) >&2 || true
  fail "$label"
}

tmux_start "$root/scripts/run.sh; sleep 600"
choose_keyset
wait_screen '$' 15
# 104 characters, each pair telling its place: A0 A1 B0 B1 ... Z1.
long=$(printf '%s' {A..Z}{0..1})
send_keys 'long=$(printf "%s" {A..Z}{0..1})' Enter

# ---- At 60x20 ----------------------------------------------------------------
resize 60 20
send_keys "clear; seq -f 'line %02g' 8; echo \"\$long\"; seq -f 'tail %02g' 12" Enter
# The display: lines 01-08 on rows 1-8, the long line on rows 9 and 10
# (wrapped at 80), tails 01-12 on rows 11-22 and the prompt on row 23.
small=$(
  seq -f 'line %02g' 8
  echo "${long:0:60}"
  echo "${long:80}"
  seq -f 'tail %02g' 10
)
wait_whole_screen "at 60x20 the screen is not the top-left 60x20 of the display" "$small"
read -r _ _ shown <<<"$(cursor)"
[ "$shown" = 0 ] || fail "the cursor on row 23 is shown in a 20-row window ($(cursor))"

# ---- Grown to 100x30 ---------------------------------------------------------
full_area=$(
  seq -f 'line %02g' 8
  echo "${long:0:80}"
  echo "${long:80}"
  seq -f 'tail %02g' 12
  echo '$'
  echo
)
# The whole 80x25 display, nothing right of it or under it, and (when given)
# the cursor at a column and row.
check_full() {
  local label=$1 want_cursor=${2:-} rows row
  wait_screen "VT-102"
  for _ in $(seq $((200 * WAIT_SCALE))); do
    [ "$(screen_text | head -24)" = "$full_area" ] && break
    sleep 0.05
  done
  rows=$(screen_text)
  [ "$(head -24 <<<"$rows")" = "$full_area" ] || {
    diff <(printf '%s\n' "$full_area") <(head -24 <<<"$rows") >&2 || true
    fail "$label: the terminal area is not redrawn whole"
  }
  row=$(sed -n 25p <<<"$rows")
  [[ $row =~ ^▒\ KR\ ▒.*VT-102.*▒$ ]] && [ ${#row} = 80 ] || fail "$label: no whole status line on row 25"
  while IFS= read -r row; do
    [ ${#row} -le 80 ] || fail "$label: text right of column 80: $row"
  done <<<"$rows"
  [ "$(sed -n '26,$p' <<<"$rows" | tr -d '\n')" = "" ] || fail "$label: text under row 25"
  [ -z "$want_cursor" ] || [ "$(cursor)" = "$want_cursor 1" ] || fail "$label: the cursor is at $(cursor), not $want_cursor"
}
resize 100 30
check_full "at 100x30" "2 22"

# ---- Small again, with the key help screen, then 80x25 ------------------------
resize 60 20
wait_whole_screen "shrunk to 60x20 again, the screen is not the top-left 60x20 of the display" "$small"
send_keys C-Home
wait_screen "Key Help"
top=$(screen_text | head -1)
[[ $top =~ ^╒════\ Key\ Help\ ═*$ ]] && [ ${#top} = 60 ] || fail "the key help frame is not cut at column 60: $top"
send_keys Escape
wait_whole_screen "the terminal area did not come back after the key help screen" "$small"
# The cursor is checked below, once the shell has moved it.
resize 80 25
check_full "back at 80x25"

# Still running and answering; the shell's next prompt is on row 24.
send_keys 'echo "alive $((6 * 7))"' Enter
wait_screen "alive 42"
for _ in $(seq $((100 * WAIT_SCALE))); do [ "$(cursor)" = "2 23 1" ] && break; sleep 0.05; done
[ "$(cursor)" = "2 23 1" ] || fail "the cursor is at $(cursor), not after the prompt on row 24"
echo "small_window: passed"
