#!/usr/bin/env bash
# LEARN SCRIPT records a logon typed by hand: each Enter writes a FindKR line
# with the last 21 characters the remote sent before typing began (none when
# nothing came since the last step), a DelayKR line and a SendKR line with
# what was typed in caret notation; LEARN SCRIPT again closes the file.  The
# learned script, started with /S against a fresh remote, logs on by itself.
# Text from the remote with quotes and code in it stays text in the script.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

cd "$E2E_DIR"
# The remote pauses before it answers a line, so that its answer comes after
# the Enter has been recorded, as across a real link.
start_remote() {
  python3 "$HERE/scripted_remote.py" "$E2E_DIR/$1" --password sesame --log "$E2E_DIR/$2" --pause 0.3 "${@:3}" &
  PIDS+=($!)
  for _ in $(seq 100); do [ -S "$1" ] && break; sleep 0.05; done
  [ -S "$1" ] || fail "the remote did not start"
}
start_remote first.sock first.log
"$KRCFG" Port=9 PipeName="$E2E_DIR/first.sock" Emulation=1 Music=0 >/dev/null

tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Username:" 20
sleep 0.5
send_keys M-l
wait_screen "Script to learn"
send_keys -l "$E2E_DIR/learned.cmd"
send_keys Enter
for _ in $(seq $((100 * WAIT_SCALE))); do [ -s learned.cmd ] && break; sleep 0.05; done
[ -s learned.cmd ] || fail "no learn file with its header"
# The status line tells that learning is on, and which key stops it.
wait_screen "Now recording actions. Press Alt+L"
sleep 0.5

# Each text is typed, its echo awaited, then Enter.  The first Enter comes
# with nothing received since learning started; the remote asks again.
send_keys Enter
for _ in $(seq $((100 * WAIT_SCALE))); do [ "$(screen_text | grep -c 'Username:')" -ge 2 ] && break; sleep 0.05; done
[ "$(screen_text | grep -c 'Username:')" -ge 2 ] || fail "the remote did not ask again"
send_keys -l guest
wait_screen "Username: guest"
send_keys Enter
wait_screen "Password:"
send_keys -l sesame
send_keys Enter
wait_screen "Choice?"
send_keys -l E
wait_screen "Say something:"
send_keys -l hello
wait_screen "Say something: hello"
send_keys Enter
wait_screen "You said: [hello]"
send_keys M-l
for _ in $(seq $((100 * WAIT_SCALE))); do tail -1 learned.cmd | grep -qx "    Exit" && break; sleep 0.05; done
for _ in $(seq $((40 * WAIT_SCALE))); do screen_text | grep -qF "Now recording actions" || break; sleep 0.05; done
screen_text | grep -qF "Now recording actions" && fail "the status line still shows learning"

header=$(cat <<EOF
/* Kestrune Learned REXX Script File */

/* Turn REXX debug tracing off */
Trace(Off);

/* Set timeout */
SetKR(TimeOut,60);

/* Set inter-character pacing to 40ms */
SetKR(Pacing,40);

/* Set emulation and toggles */
SetKR(Emulation,1);
SetKR(Echo,$("$KRCFG" Echo));
SetKR(Linefeeds,$("$KRCFG" LineFeeds));
SetKR(XonXoff,$("$KRCFG" XonXoff));
SetKR(BSIsDel,$("$KRCFG" BsIsDel));

/* Start Script Session */
EOF
)
# The menu's last 21 characters: "o [G]oodbye", CR LF, "Choice? ".
steps=$(cat <<'EOF'
    DelayKR(100);
    SendKR("^M");

    ret=FindKR("^M^JUsername: ");
    DelayKR(100);
    SendKR("guest^M");

    ret=FindKR("^M^JPassword: ");
    DelayKR(100);
    SendKR("sesame^M");

    ret=FindKR("o [G]oodbye^M^JChoice? ");
    DelayKR(100);
    SendKR("Ehello^M");

    Exit
EOF
)
[ "$(cat learned.cmd)" = "$header"$'\n'"$steps" ] ||
  { diff <(printf '%s\n' "$header" "$steps") learned.cmd >&2; fail "the learned script differs"; }
send_keys M-x
wait_screen "Are you sure you want to exit?"
send_keys y
for _ in $(seq $((100 * WAIT_SCALE))); do [ -f exit.txt ] && break; sleep 0.05; done
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"

# The learned script against a fresh remote.
start_remote second.sock second.log
"$KRCFG" PipeName="$E2E_DIR/second.sock" >/dev/null
tmux_start "$KRTERM /S$E2E_DIR/learned.cmd; sleep 60"
wait_screen "You said: [hello]" 40
for line in "user guest" "password ok" "choice E" "said hello"; do
  grep -qxF "$line" second.log || fail "the remote's log lacks \"$line\": $(cat second.log)"
done
grep -qx "password bad" second.log && fail "the learned script gave a wrong password"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"

# A prompt of 21 characters that holds double quotes and REXX code is
# learned as one string, its quotes doubled: the code does not run when the
# learned script does, and the script still finds the prompt.
prompt=$'");\'touch INJ\';x=(": '
start_remote third.sock third.log --user-prompt "$prompt"
"$KRCFG" PipeName="$E2E_DIR/third.sock" >/dev/null
tmux_start "$KRTERM; sleep 60"
wait_screen "touch INJ" 20
sleep 0.5
send_keys M-l
wait_screen "Script to learn"
send_keys -l "$E2E_DIR/quoted.cmd"
send_keys Enter
wait_screen "Now recording actions"
send_keys Enter
for _ in $(seq $((100 * WAIT_SCALE))); do [ "$(screen_text | grep -c 'touch INJ')" -ge 2 ] && break; sleep 0.05; done
send_keys -l guest
wait_screen "guest"
send_keys Enter
wait_screen "Password:"
send_keys M-l
for _ in $(seq $((100 * WAIT_SCALE))); do tail -1 quoted.cmd | grep -qx "    Exit" && break; sleep 0.05; done
grep -qxF $'    ret=FindKR(""");\'touch INJ\';x=("": ");' quoted.cmd ||
  { cat quoted.cmd >&2; fail "the prompt with a double quote was not learned as one string"; }
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
: > third.log
tmux_start "$KRTERM /S$E2E_DIR/quoted.cmd; sleep 60"
wait_screen "Password:" 40
for _ in $(seq $((100 * WAIT_SCALE))); do grep -qx "user guest" third.log && break; sleep 0.05; done
grep -qx "user guest" third.log || fail "the learned script did not answer the prompt: $(cat third.log)"
[ ! -e INJ ] || fail "text the remote sent ran as a command"
echo "script_learn: passed"
