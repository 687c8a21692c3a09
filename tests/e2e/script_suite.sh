#!/usr/bin/env bash
# A script given with /S runs at start-up against a remote system that asks
# for a user name and password and offers a menu.  One script goes through
# the script functions end to end: a logon loop on FindKR with three
# alternatives (a wrong password first), caret notation, the cursor column,
# a FindKR that times out after the set time-out, colours on the screen, the
# usage log (written, turned off, moved to another file), a screen dump, a
# command for the shell with its exit status in RC, a line read from the
# port, an unknown macro, a colour sequence sent to the remote, a Zmodem
# upload to rz and download from sz, a hang-up, a key read from the
# keyboard, and ExitKR ending krterm with the given status.  A second start shows that keys typed while the
# start-up script runs wait for it to end.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
command -v sz >/dev/null && command -v rz >/dev/null || { echo "script_suite: skipped (no sz/rz)"; exit 0; }

cd "$E2E_DIR"
mkdir -p scripts up down
head -c 300000 /dev/urandom > up.bin
head -c 200000 /dev/urandom > offer.bin
# The remote greets once it gets a carriage return: text that arrives before
# a start-up script begins is shown by the terminal and not waited for.
python3 "$HERE/scripted_remote.py" "$E2E_DIR/remote.sock" --password sesame --log remote.log \
  --updir "$E2E_DIR/up" --send "$E2E_DIR/offer.bin" --wait-enter &
PIDS+=($!)
for _ in $(seq 100); do [ -S remote.sock ] && break; sleep 0.05; done
[ -S remote.sock ] || fail "the remote did not start"
"$KRCFG" Port=9 PipeName="$E2E_DIR/remote.sock" Emulation=1 Log=1 LogFile=KR.LOG \
  ScriptPath="$E2E_DIR/scripts" Music=0 >/dev/null

# Waits until a file holds a line matching an extended regular expression.
wait_line() {
  for _ in $(seq $((200 * WAIT_SCALE))); do grep -qE -- "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  fail "$1 has no line matching: $2 (it holds: $(cat "$1" 2>/dev/null))"
}

cat > scripts/suite.cmd <<EOF
/* Logon: whichever prompt comes is answered; the first password is wrong. */
call SetKR "TIMEOUT", 20
say "suite started"
call SendKR "^M"
seen = ""
passwords = 0
do until ret = "Choice?" | ret = "TIMEOUT"
  ret = FindKR("Username:", "Password:", "Choice?")
  seen = seen ret
  select
    when ret = "Username:" then call SendKR "guest^M"
    when ret = "Password:" then do
      passwords = passwords + 1
      if passwords = 1 then call SendKR "wrong^M"
      else call SendKR "sesame^M"
    end
    otherwise nop
  end
end
call LogKR "found" strip(seen)

/* The cursor column after five characters on a cleared screen. */
call ClrscrKR
call DispKR "abcde"
call LogKR "cursorx" GetKR("CURSORX")

/* Bright yellow on the screen, read back as colour 14. */
call DispKR "^M^J^[[1;33m"
call LogKR "fgcolor" GetKR("FGCOLOR")
call DispKR "YELLOW TEXT^[[0m plain^M^J"

/* A text that never comes: TIMEOUT after the time-out. */
call SetKR "TIMEOUT", 3
call time "R"
ret = FindKR("never arrives")
call LogKR "waited" ret GetKR("TIMEOUT") format(time("E"), , 1)
call SetKR "TIMEOUT", 30

call DumpScreenKR "$E2E_DIR/dump.txt"

/* The usage log turned off, then on again into another file. */
call SetKR "LOG", 0
call LogKR "while the log is off"
call SetKR "LOG", 1, "$E2E_DIR/other.log"
call LogKR "log" GetKR("LOG") GetKR("LOGFILE")

/* A command for the shell: its exit status comes back in RC. */
'echo shell ran > $E2E_DIR/shell.txt; exit 3'
call LogKR "rc" rc

/* A line read from the port: the remote echoes what was sent. */
call SendKR "E"
call FindKR "Say something: "
call SendKR "abc^M"
call LogKR "remote line [" || GetStrRemoteKR() || "]"
call FindKR "Choice?"
call LogKR "macro" DoMacroKR("no such macro")

/* A colour sequence and a doubled caret sent to the remote, which writes
   the line down. */
call SendKR "E"
call FindKR "Say something: "
call AnsiColorKR 14, 0
call SendKR "coloured a^^b^M"
call FindKR "Choice?"

/* Upload to the remote's rz, download from its sz. */
call SendKR "U"
call FindKR "Starting upload"
call LogKR "sent" SendFilesKR("Z", "$E2E_DIR/up.bin")
call FindKR "Choice?"
call SendKR "D"
call LogKR "received" ReceiveFilesKR("Z", "$E2E_DIR/down")
call FindKR "Choice?"
call LogKR "no such protocol" SendFilesKR("#", "$E2E_DIR/up.bin")
call LogKR "hung up" HangUpKR()

say "Press a key to end"
key = GetKeyLocalKR()
call LogKR "key" key
call ExitKR 7
'echo after ExitKR > $E2E_DIR/after.txt'
EOF

tmux_start "$KRTERM /Ssuite.cmd; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "REXX script is currently running"
wait_screen "Press a key to end" 50
screen_text | grep -qF "YELLOW TEXT plain" || fail "the displayed text is not on the screen"
# The text is drawn in a colour other than the text after it.
colours=$(tmux -S "$TMUX_SOCKET" capture-pane -e -p -t "$SESSION" | grep -F "YELLOW" | head -1)
yellow=$(printf '%s' "$colours" | sed 's/YELLOW TEXT.*//' | grep -oE $'\e\\[[0-9;]*m' | tail -1)
after=$(printf '%s' "$colours" | sed 's/.*YELLOW TEXT//;s/plain.*//' | grep -oE $'\e\\[[0-9;]*m' | tail -1)
case "$yellow" in *93* | *1\;33* | *33\;1* | *\[1m*) ;; *) fail "the text is not bright yellow: $(printf '%q' "$colours")" ;; esac
[ -n "$after" ] && [ "$after" != "$yellow" ] || fail "the colour does not end after the text: $(printf '%q' "$colours")"

send_keys -l q
for _ in $(seq $((200 * WAIT_SCALE))); do [ -f exit.txt ] && break; sleep 0.05; done
[ "$(cat exit.txt 2>/dev/null)" = "EXIT=7" ] || fail "krterm did not end with ExitKR's status 7: $(cat exit.txt 2>/dev/null)"
[ ! -e after.txt ] || fail "the script went on after ExitKR"

# The usage log: the texts of LogKR as its lines, in KR.LOG until the script
# switched the log to other.log.
stamp='^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [0-9]{2} [0-9:]{8} [0-9]{4} \| '
wait_line KR.LOG "${stamp}found Username: Password: Username: Password: Choice\\?$"
wait_line KR.LOG "${stamp}cursorx 6$"
wait_line KR.LOG "${stamp}fgcolor 14$"
wait_line other.log "${stamp}rc 3$"
wait_line other.log "${stamp}remote line \\[abc\\]$"
wait_line other.log "${stamp}macro NOT FOUND$"
wait_line other.log "${stamp}sent 1$"
wait_line other.log "${stamp}received 1$"
wait_line other.log "${stamp}no such protocol 0$"
wait_line other.log "${stamp}hung up 1$"
wait_line other.log "${stamp}key q$"
waited=$(grep -oE "waited .*" KR.LOG)
read -r _ result timeout seconds <<<"$waited"
[ "$result $timeout" = "TIMEOUT 3" ] || fail "the unanswered FindKR: $waited"
python3 -c "import sys; sys.exit(0 if 2.9 <= float('$seconds') <= 10 else 1)" || fail "the time-out took $seconds s"

wait_line other.log "${stamp}log 1 $E2E_DIR/other.log$"
grep -q "while the log is off" KR.LOG other.log && fail "LogKR wrote while the log was off"
[ "$(cat shell.txt 2>/dev/null)" = "shell ran" ] || fail "the command did not reach the shell"
grep -qF "abcde" dump.txt && grep -qF "YELLOW TEXT plain" dump.txt || fail "the screen dump: $(cat dump.txt 2>/dev/null)"
cmp up.bin up/up.bin || fail "the upload differs"
cmp offer.bin down/offer.bin || fail "the download differs"
for line in "user guest" "password bad" "password ok" $'said \e[1;33;40mcoloured a^b' "choice U" "rz exit 0" \
  "choice D" "sz exit 0"; do
  grep -qxF "$line" remote.log || fail "the remote's log lacks \"$line\": $(cat -v remote.log)"
done
# The hang-up closed the socket line: the remote's session ended.
sed -n '/^sz exit 0$/,$p' remote.log | grep -qx disconnect || fail "the session did not end: $(cat remote.log)"

# Second start, the script named with its directory: the keys typed while it
# waits are taken by the terminal only once it has ended, so the remote gets
# the script's line first and then the typed menu key and line.
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
: > remote.log
cat > early.cmd <<EOF
$(rexx_logon_to_echo)
say "Type ahead now"
do while stream("$E2E_DIR/typed.flag", "C", "QUERY EXISTS") = ""
  call DelayKR 50
end
call SendKR "from the script^M"
EOF
rm -f exit.txt
tmux_start "$KRTERM /S$E2E_DIR/early.cmd; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
wait_screen "Type ahead now" 30
send_keys -l "Etyped"
send_keys Enter
sleep 0.3
touch typed.flag
wait_line remote.log "^said typed$"
[ "$(grep '^said' remote.log)" = $'said from the script\nsaid typed' ] ||
  fail "the remote got the lines in this order: $(grep '^said' remote.log)"
wait_screen "You said: [typed]"
echo "script_suite: passed"
