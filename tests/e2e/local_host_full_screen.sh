#!/usr/bin/env bash
# The run command on a fresh home: krterm starts in VT-102 against the local
# host, the shell gets the emulation's terminal type, LANG=C.UTF-8 (its LC_*
# variables left out) and an erase character that Backspace matches, its
# terminal follows the 50-line mode (told over telnet), UTF-8 text shows as
# its glyphs both ways, and long command lines wrap.  vim, less, top, dialog and mc then run side by
# side in krterm and in a tmux pane told the same terminal type, and
# krterm's terminal area must show what the pane shows, cell by cell (the
# pane's line-drawing cells read as the glyphs the emulation draws).  A
# second run keeps the ANSI emulation the user chose, and vim's open-line
# works there too.  Skipped when one of the programs is missing.
KRTERM=$1 KRCFG=$2 KRHOST=$3
for program in vim less top dialog mc tic python3; do
  if ! command -v "$program" >/dev/null; then
    echo "local_host_full_screen: skipped ($program is not installed)"
    exit 0
  fi
done
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

export HOME=$E2E_DIR/home SHELL=/bin/bash KRTERM_HOME=$E2E_DIR/kr XDG_RUNTIME_DIR=$E2E_DIR/run
export KRTERM_BIN=$(cd "$(dirname "$KRTERM")" && pwd) LC_ALL=C.UTF-8
mkdir -p "$HOME/files" "$XDG_RUNTIME_DIR"
printf 'PS1="$ "\n' >"$HOME/.profile"
# A text with short lines and lines longer than the screen; files for mc.
awk 'BEGIN { for (i = 1; i <= 300; i++) { s = "line " i; for (j = 0; j < (i * 7) % 23; j++) s = s " word" j; print s } }' \
  >"$HOME/text"
touch -d 2020-01-02 "$HOME/files/alpha" "$HOME/files/beta"

REF=ref
ref_start() {
  tmux -S "$TMUX_SOCKET" new-session -d -s $REF -x 80 -y 24 \
    "env -i PATH='$PATH' HOME='$HOME' TERM=$1 TERMINFO='$KRTERM_HOME/terminfo' LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
}
# Keys to krterm and the reference pane alike.
both() {
  send_keys "$@"
  tmux -S "$TMUX_SOCKET" send-keys -t $REF "$@"
}
# krterm's terminal area (the status row left out).
kr_rows() { screen_text | head -24 | sed 's/ *$//'; }
# The reference pane as krterm would draw it: cells between SO and SI are
# line-drawing characters of the DEC set, shown as code page 437 glyphs (a
# run of them may go on from one row to the next).
ref_rows() {
  tmux -S "$TMUX_SOCKET" capture-pane -e -p -t $REF | python3 -c '
import re, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
glyph = dict(zip("`afgjklmnopqrstuvwxyz{}~", "♦▒°±┘┐┌└┼─────├┤┴┬│≤≥π£·"))
drawing = False
for row in sys.stdin.read().split("\n")[:24]:
    row = re.sub(r"\x1b\[[0-9;]*m", "", row)
    out = []
    for ch in row:
        if ch == "\x0e": drawing = True
        elif ch == "\x0f": drawing = False
        else: out.append(glyph.get(ch, ch) if drawing else ch)
    print("".join(out).rstrip())'
}
# Waits until both screens agree (after an optional filter), up to 15 s.
same_screen() {
  local label=$1 filter=${2:-cat}
  for _ in $(seq 150); do
    [ "$(kr_rows | $filter)" = "$(ref_rows | $filter)" ] && return 0
    sleep 0.1
  done
  echo "--- krterm / reference ---" >&2
  diff <(kr_rows | $filter) <(ref_rows | $filter) >&2 || true
  fail "$label: krterm and the reference terminal differ"
}
wait_ref() {
  for _ in $(seq 150); do
    ref_rows | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the reference pane never showed: $1"
}
# Waits until krterm's shell prompts (the prompt is the last row that shows
# anything).
wait_kr_prompt() {
  for _ in $(seq 150); do
    [ "$(kr_rows | grep -v '^$' | tail -1)" = '$' ] && return 0
    sleep 0.1
  done
  fail "the shell does not prompt"
}
# Waits until both shells prompt again (the prompt is the last row that
# shows anything), so that typing goes to the shell and not to the program.
wait_prompts() {
  wait_kr_prompt
  for _ in $(seq 150); do
    [ "$(ref_rows | grep -v '^$' | tail -1)" = '$' ] && return 0
    sleep 0.1
  done
  fail "the reference shell does not prompt again"
}
# Starts the same command in both and waits until each shows a text.
run_both() {
  wait_prompts
  both "clear; $1" Enter
  wait_screen "$2" 15
  wait_ref "$2"
}

# ---- A fresh home: VT-102, the terminal it tells, Backspace, wrap ----------
tmux_start "$root/scripts/run.sh; sleep 600"
choose_keyset
wait_kr_prompt
screen_text | tail -1 | grep -q "VT-102" || fail "a fresh home does not start in VT-102"
send_keys 'echo "T=$TERM L=$LANG A=${LC_ALL-unset}"' Enter
wait_screen "T=krterm-vt102 L=C.UTF-8 A=unset"
screen_text | tail -1 | grep -q "VT-102 UTF-8" || fail "the status line does not show the UTF-8 line"
# The terminal's size follows the line mode (Alt-9 switches 25 and 50 lines).
send_keys clear Enter
send_keys 'stty size' Enter
wait_screen "24 80"
tmux -S "$TMUX_SOCKET" resize-window -t "$SESSION" -x 80 -y 50
send_keys M-9
for _ in $(seq 100); do screen_text | sed -n 50p | grep -q "▒ KR ▒" && break; sleep 0.1; done
send_keys clear Enter 'stty size' Enter
wait_screen "49 80"
send_keys M-9
for _ in $(seq 100); do screen_text | sed -n 25p | grep -q "▒ KR ▒" && break; sleep 0.1; done
tmux -S "$TMUX_SOCKET" resize-window -t "$SESSION" -x 80 -y 25
send_keys clear Enter 'stty size' Enter
wait_screen "24 80"
# Typed and received UTF-8 text: the shell echoes what tmux types as UTF-8
# and printf's output shows as the same glyphs.
send_keys clear Enter "printf '[%s]\\n' 'Grüße ─ ▒'" Enter
wait_screen "[Grüße ─ ▒]"
# Typing goes to the line only once read waits for it.
send_keys 'echo "rea""dy"; read -r v; echo "got[$v]"' Enter
wait_screen "ready"
sleep 0.3
send_keys abx BSpace c Enter
wait_screen "got[abc]"
long=$(printf 'x%.0s' $(seq 100))
send_keys clear Enter
wait_kr_prompt
send_keys "echo $long" Enter
# "$ echo " and 100 x's are 107 cells: 80 on the first row, 27 on the next;
# the output is 80 and 20.  Wait until the output's last row is drawn.
for _ in $(seq 200); do
  rows=$(screen_text)
  grep -qxF "${long:0:20}" <<<"$rows" && break
  sleep 0.05
done
grep -qxF "\$ echo ${long:0:73}" <<<"$rows" || fail "the command line does not fill its first row"
grep -qxF "${long:0:27}" <<<"$rows" || fail "the command line does not wrap onto the next row"
grep -qxF "${long:0:80}" <<<"$rows" && grep -qxF "${long:0:20}" <<<"$rows" || fail "the output does not wrap"

# ---- Full-screen programs against the reference pane -----------------------
ref_start krterm-vt102
wait_ref '$'
run_both "vim -u NONE -i NONE -n -N $HOME/text" "line 1"
same_screen "vim start"
both 10G O "an opened line" Escape
wait_screen "an opened line"
same_screen "vim open line"
both C-f
same_screen "vim page down"
both 5dd C-b
same_screen "vim delete and page up"
both ':q!' Enter

run_both "less $HOME/text" "line 1"
same_screen "less start"
both Space
same_screen "less page"
both b k k
same_screen "less back"
both /word19 Enter
same_screen "less search"
both q

run_both "dialog --title Greeting --msgbox 'A box drawn with the line-drawing set' 10 44" "Greeting"
same_screen "dialog"
both Enter

# mc: a random hint line and the free space of the disk may differ.
mc_filter() { sed -E 's/^Hint:.*//; s/[0-9.]+[KMGT]? *\/ *[0-9.]+[KMGT]? *\([0-9]+%\)/SPACE/'; }
run_both "cd $HOME/files" '$'
run_both "mc -u -d" "alpha"
same_screen "mc" mc_filter
both Escape
sleep 0.3
both 0

# top: the figures change from one moment to the next; the layout may not.
top_filter() { sed -nE '1,7{s/[0-9][0-9.,:]*[a-z]?/N/g; s/ //g; p}'; }
run_both "top -d 60" "PID USER"
same_screen "top" top_filter
screen_text | sed -n '8,24p' | grep -qvE '^$|^ *[0-9]+ +[a-z]' && fail "top's process rows are broken"
both q

# ---- The user's own emulation is kept: ANSI --------------------------------
wait_prompts
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq 100); do screen_text | grep -q "▒ KR ▒" || break; sleep 0.1; done
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
tmux -S "$TMUX_SOCKET" kill-session -t $REF
"$KRCFG" -C "$KRTERM_HOME" Emulation=1 >/dev/null
tmux_start "$root/scripts/run.sh; sleep 600"
wait_kr_prompt
screen_text | tail -1 | grep -q "ANSI" || fail "the emulation the user chose was not kept"
send_keys 'echo "T=$TERM"' Enter
wait_screen "T=krterm-ansi"
ref_start krterm-ansi
wait_ref '$'
run_both "vim -u NONE -i NONE -n -N $HOME/text" "line 1"
same_screen "ANSI: vim start"
both 10G O "an opened line" Escape
wait_screen "an opened line"
same_screen "ANSI: vim open line"
both ':q!' Enter
wait_prompts
[ "$("$KRCFG" -C "$KRTERM_HOME" Emulation)" = 1 ] || fail "the run command changed the emulation"
echo "local_host_full_screen: passed"
