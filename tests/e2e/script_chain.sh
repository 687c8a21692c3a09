#!/usr/bin/env bash
# A phone book entry with a script, dialled through the virtual modem to the
# scripted remote system: once the call connects, the entry's script logs on
# by itself.  Then a script that calls DialKR for that entry is stopped after
# the connection, and the entry's script runs after it.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

cd "$E2E_DIR"
mkdir -p scripts
python3 "$HERE/scripted_remote.py" "$E2E_DIR/remote.sock" --password sesame --log remote.log --wait-enter \
  --pause 0.3 &
PIDS+=($!)
for _ in $(seq 100); do [ -S remote.sock ] && break; sleep 0.05; done
[ -S remote.sock ] || fail "the remote did not start"

"$KRCFG" Port=1 Speed=38400 Emulation=1 ConnectTimeout=10 RedialWait=1 DialPacing=0 Music=0 \
  ScriptPath="$E2E_DIR/scripts" >/dev/null
# The virtual modem dials a Unix socket path as the number.
python3 "$HERE/phone_book.py" write KRFON "Test Host|$E2E_DIR/remote.sock|38400|N|8|1|A|Z|0|entry.cmd" \
  "New Host|$E2E_DIR/remote.sock|38400|N|8|1|A|Z|0|new.cmd"

# Each script notes its start (and the caller what follows its DialKR) in
# order.txt through the shell.
cat > scripts/entry.cmd <<EOF
parse arg parameter
'echo "entry [' || parameter || ']" >> $E2E_DIR/order.txt'
$(rexx_logon_to_echo)
call SendKR "entry script " || GetKR("DIALERNAME") || "^M"
call FindKR "Choice?"
say "entry script done"
EOF
cat > scripts/caller.cmd <<EOF
parse arg parameter
'echo "caller [' || parameter || ']" >> $E2E_DIR/order.txt'
call DialKR "Test Host"
'echo caller after DialKR >> $E2E_DIR/order.txt'
EOF

echo "#!/bin/sh
KRTERM_COM1=modem exec $KRTERM \"\$@\"" >"$E2E_DIR/start.sh"
stop_krterm() {
  send_keys M-x
  wait_screen "Are you sure you want to exit?"
  send_keys y
  for _ in $(seq $((200 * WAIT_SCALE))); do [ -f exit.txt ] && break; sleep 0.05; done
  [ "$(cat exit.txt 2>/dev/null)" = "EXIT=0" ] || fail "krterm did not end: $(cat exit.txt 2>/dev/null)"
  tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
  rm -f exit.txt
}

# Dialled from the phone book screen.
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Press Ctrl+Home for menu command screen" 20
sleep 0.5
send_keys M-d
wait_screen "Test Host"
send_keys Space
wait_screen "Marked    : 001"
send_keys Enter
wait_screen "entry script done" 40
grep -qxF "said entry script Test Host" remote.log || fail "the entry's script did not log on: $(cat remote.log)"
[ "$(cat order.txt)" = "entry []" ] || fail "scripts run: $(cat order.txt)"
stop_krterm

# Dialled by a script run with a parameter string: the caller stops after
# the connection, the entry's script runs next without parameters.
rm -f order.txt
: > remote.log
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
wait_screen "Press Ctrl+Home for menu command screen" 20
sleep 0.5
send_keys M-i
wait_screen "Script to run"
send_keys -l caller.cmd
send_keys Enter
wait_screen "Script parameter"
send_keys -l "from the prompt"
send_keys Enter
wait_screen "entry script done" 40
[ "$(cat order.txt)" = $'caller [from the prompt]\nentry []' ] || fail "scripts run, in order: $(cat order.txt)"
grep -qxF "said entry script Test Host" remote.log || fail "the entry's script did not log on: $(cat remote.log)"
for _ in $(seq $((100 * WAIT_SCALE))); do screen_text | grep -qF "REXX script is currently running" || break; sleep 0.05; done
screen_text | grep -qF "REXX script is currently running" && fail "a script still runs"
stop_krterm

# An entry whose script does not exist yet: the connection starts learning
# it, in the script path.
: > remote.log
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
wait_screen "Press Ctrl+Home for menu command screen" 20
sleep 0.5
send_keys M-d
wait_screen "New Host"
send_keys Down
send_keys Space
wait_screen "Marked    : 001"
send_keys Enter
for _ in $(seq $((200 * WAIT_SCALE))); do [ -s scripts/new.cmd ] && break; sleep 0.05; done
[ -s scripts/new.cmd ] || fail "no learn file after the connection"
sleep 0.5
send_keys Enter
wait_screen "Username:" 20
send_keys -l guest
wait_screen "Username: guest"
send_keys Enter
wait_screen "Password:"
send_keys -l sesame
send_keys Enter
wait_screen "Choice?"
send_keys M-l
for _ in $(seq $((100 * WAIT_SCALE))); do tail -1 scripts/new.cmd | grep -qx "    Exit" && break; sleep 0.05; done
expected=$(cat <<'EOF'
/* Start Script Session */
    DelayKR(100);
    SendKR("^M");

    ret=FindKR("test host^M^JUsername: ");
    DelayKR(100);
    SendKR("guest^M");

    ret=FindKR("^M^JPassword: ");
    DelayKR(100);
    SendKR("sesame^M");

    Exit
EOF
)
[ "$(sed -n '/Start Script Session/,$p' scripts/new.cmd | grep -vxF '    ret=FindKR("^J");')" = "$expected" ] ||
  { cat scripts/new.cmd >&2; fail "the learned entry script differs"; }
stop_krterm

# The next call of the entry runs what was learned.
: > remote.log
tmux_start "sh $E2E_DIR/start.sh; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
wait_screen "Press Ctrl+Home for menu command screen" 20
sleep 0.5
send_keys M-d
wait_screen "New Host"
send_keys Down
send_keys Space
wait_screen "Marked    : 001"
send_keys Enter
wait_screen "Choice?" 40
grep -qxF "password ok" remote.log || fail "the learned script did not log on: $(cat remote.log)"
stop_krterm
echo "script_chain: passed"
