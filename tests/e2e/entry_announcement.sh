#!/usr/bin/env bash
# Two copies of krterm joined by a socket pair: the first announces a phone
# book entry with F on its phone book screen; the second offers to add it,
# adds it with Y, opens the entry editor on it, and keeps it in its book.  A
# second announcement of the same number is not offered again.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

# The second copy runs in a tmux session of its own.
screen_b() { tmux -S "$TMUX_SOCKET" capture-pane -p -t kb; }
keys_b() { tmux -S "$TMUX_SOCKET" send-keys -t kb "$@"; }
wait_b() {
  for _ in $(seq $((${2:-10} * 20 * WAIT_SCALE))); do
    screen_b | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "--- second copy ---" >&2
  screen_b >&2
  fail "the second copy never showed: $1"
}

# The line between them: socat accepts the first copy on a.sock, then the
# second on b.sock, and relays bytes both ways.
socat UNIX-LISTEN:"$E2E_DIR/a.sock" UNIX-LISTEN:"$E2E_DIR/b.sock" &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/a.sock" ] && break; sleep 0.1; done

mkdir "$E2E_DIR/a" "$E2E_DIR/b"
cd "$E2E_DIR/a"
"$KRCFG" Port=9 PipeName="$E2E_DIR/a.sock" Emulation=0 DialPacing=0 >/dev/null
python3 "$HERE/phone_book.py" write KRFON "Main BBS|555-1234|9600|E|7|1|A|Z|0|"
cd "$E2E_DIR/b"
"$KRCFG" Port=9 PipeName="$E2E_DIR/b.sock" Emulation=0 >/dev/null

cd "$E2E_DIR/a"
tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/a/exit.txt; sleep 60"
choose_keyset
wait_screen "TERMINAL MODE"
wait_screen "Press Ctrl+Home for menu command screen"
sleep 1
for _ in $(seq 50); do [ -S "$E2E_DIR/b.sock" ] && break; sleep 0.1; done
cd "$E2E_DIR/b"
tmux -S "$TMUX_SOCKET" new-session -d -s kb -x 80 -y 25 "$KRTERM; echo EXIT=\$? > $E2E_DIR/b/exit.txt; sleep 60"
wait_b "Choose the key set you wish to emulate"
keys_b Enter
wait_b "TERMINAL MODE"
wait_b "Press Ctrl+Home for menu command screen"
sleep 1

# The first copy: Alt-D opens the phone book; F announces the current entry.
send_keys M-d
wait_screen "xFer entry info"
wait_screen "Main BBS"
send_keys f
wait_b "Number detected"
wait_b "Do you want to automatically add, Main BBS at 555-1234,"
keys_b y
wait_b "Edit Entry"
keys_b Escape
sleep 0.5
screen_b | grep -qF "Number detected" && fail "the offer stayed open"

# The same number again: the second copy has it now and does not ask.
send_keys f
sleep $((2 * WAIT_SCALE))
screen_b | grep -qF "Number detected" && fail "a known number was offered again"
screen_b | grep -qF "555-1234" || fail "the second announcement did not arrive"

# Both copies end; the second one's book holds the entry.
send_keys Escape
sleep 0.3
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
keys_b M-x
wait_b "Are you sure you want to exit?"
keys_b y
for _ in $(seq 100); do [ -f "$E2E_DIR/b/exit.txt" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/b/exit.txt" 2>/dev/null)" = "EXIT=0" ] || fail "the second copy did not end"
[ "$(stat -c %s "$E2E_DIR/b/KRFON")" = 43920 ] || fail "the second copy's book is not a native book"
found=$(python3 "$HERE/phone_book.py" show "$E2E_DIR/b/KRFON" all | grep -c '^Main BBS|555-1234|' || true)
[ "$found" = 1 ] || fail "the announced entry is in the second book $found times"
echo "entry_announcement: passed"
