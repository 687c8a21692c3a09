#!/usr/bin/env bash
# RUN SCRIPT asks for the script and its parameter string (offering the last
# ones the next time); the script logs on to the remote system and then
# waits for a text that never comes, over and over.  CTRL-C stops it within
# a second: the running help line goes, the rest of the script does not run,
# and the terminal is usable again (what is typed reaches the remote, whose
# answer shows).  The same holds for the other waits of scripts: a key or a
# line from the port without a time-out, and a time of day hours away.
# CTRL-C with no script running goes to the remote as character 3.  A
# start-up script that does not parse or does not exist is reported, and
# the terminal goes on.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

cd "$E2E_DIR"
python3 "$HERE/scripted_remote.py" "$E2E_DIR/remote.sock" --password sesame --log remote.log &
PIDS+=($!)
for _ in $(seq 100); do [ -S remote.sock ] && break; sleep 0.05; done
[ -S remote.sock ] || fail "the remote did not start"
"$KRCFG" Port=9 PipeName="$E2E_DIR/remote.sock" Emulation=1 Music=0 >/dev/null

# The wait comes from wait.txt.  Whatever follows a wait must not run.
cat > loop.cmd <<EOF
parse arg parameter
wait = linein("$E2E_DIR/wait.txt")
call SetKR "TIMEOUT", 0
select
  when wait = "find" then do
    /* The remote's first prompt is already on the screen: an empty line
       makes it ask again. */
    $(rexx_logon_to_echo)
    call SetKR "TIMEOUT", 0
    say "waiting:" wait "with [" || parameter || "]"
    do forever
      call FindKR "never"
    end
  end
  when wait = "key" then do
    say "waiting:" wait "with [" || parameter || "]"
    call GetKeyRemoteKR
  end
  when wait = "line" then do
    say "waiting:" wait "with [" || parameter || "]"
    call GetStrRemoteKR
  end
  when wait = "time" then do
    say "waiting:" wait "with [" || parameter || "]"
    call WaitTimeKR (left(time(), 2) + 3) // 24, 0
  end
end
'echo after the' wait 'wait >> $E2E_DIR/after.txt'
EOF

# Runs the script with RUN SCRIPT and halts it with CTRL-C once it waits.
# The first run types the name and parameter; later runs take the ones
# offered.
run_and_halt() {
  local wait=$1 start stopped elapsed
  echo "$wait" > wait.txt
  send_keys M-i
  wait_screen "Script to run"
  [ "$wait" = find ] && send_keys -l "$E2E_DIR/loop.cmd"
  send_keys Enter
  wait_screen "Script parameter"
  [ "$wait" = find ] && send_keys -l "two words"
  send_keys Enter
  wait_screen "waiting: $wait with [two words]" 20
  wait_screen "REXX script is currently running"
  sleep 0.3
  start=$(date +%s%N)
  send_keys C-c
  stopped=
  for _ in $(seq $((100 * WAIT_SCALE))); do
    screen_text | grep -qF "REXX script is currently running" || { stopped=$(date +%s%N); break; }
    sleep 0.02
  done
  [ -n "$stopped" ] || fail "the $wait wait still runs 2 s after CTRL-C"
  elapsed=$(((stopped - start) / 1000000))
  [ "$elapsed" -le $((1000 * WAIT_SCALE)) ] || fail "the script waiting on $wait took $elapsed ms to stop"
}

# Waits until the remote's log holds a line $2 times.
wait_count() {
  for _ in $(seq $((200 * WAIT_SCALE))); do [ "$(grep -cxF -- "$1" remote.log)" -ge "$2" ] && return 0; sleep 0.05; done
  fail "the remote's log holds \"$1\" fewer than $2 times: $(cat remote.log)"
}

tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Username:" 20
run_and_halt find
# The remote waits at its echo prompt: a typed line comes back.
send_keys -l "after halt"
send_keys Enter
wait_screen "You said: [after halt]"
# The remote's menu follows its answer; once it is on the screen, the remote
# sends nothing more that the waits below could take.
for _ in $(seq $((200 * WAIT_SCALE))); do [ "$(screen_text | grep -c 'Choice?')" -ge 2 ] && break; sleep 0.05; done
[ "$(screen_text | grep -c 'Choice?')" -ge 2 ] || fail "the remote's menu did not come back"
for wait in key line time; do run_and_halt "$wait"; done
[ ! -e after.txt ] || fail "a script went on after the halt: $(cat after.txt)"

# No script runs: CTRL-C is sent to the remote like any character.
send_keys -l E
wait_count "choice E" 2
send_keys C-c
send_keys -l "x"
send_keys Enter
for _ in $(seq $((200 * WAIT_SCALE))); do [ "$(grep -c '^said' remote.log)" -ge 2 ] && break; sleep 0.05; done
[ "$(grep '^said' remote.log | tail -1)" = $'said \x03x' ] || fail "the remote got: $(grep '^said' remote.log | od -c | head)"
[ ! -e exit.txt ] || fail "krterm ended: $(cat exit.txt)"

# A start-up script that does not parse, or does not exist, is reported on
# the screen and the terminal goes on: the remote's prompt is answered.
printf 'say "never shown"\nif then\nsay "nor this"\n' > bad.cmd
while read -r name report; do
  tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
  tmux_start "$KRTERM /S$E2E_DIR/$name; sleep 60"
  wait_screen "$name" 20
  wait_screen "Username:" 20
  screen_text | grep -F "$name" | grep -qF "$report" || fail "the report of $name lacks: $report"
  screen_text | grep -qF "never shown" && fail "a script that does not parse ran"
  send_keys -l guest
  send_keys Enter
  wait_screen "Password:"
done <<'EOF'
bad.cmd Syntax error
missing.cmd not found
EOF
echo "script_halt: passed"
