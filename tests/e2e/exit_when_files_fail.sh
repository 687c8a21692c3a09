#!/usr/bin/env bash
# The exit when the program's own files cannot be written ends within moments
# with exit code 1 and the terminal given back (it used to hang for good);
# after CHANGE DRIVE moved the current directory to /, the files are still
# written where the program started.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell 'echo remote ready; cat' --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=0 >/dev/null

# Runs krterm; afterwards the pane records the exit code and whether the
# terminal is back in its usual (canonical, echoing) mode.
start_krterm() {
  rm -f exit.txt
  tmux_start "$KRTERM 2>err.txt; echo EXIT=\$? > exit.txt; stty -a | grep -o -- '-\\?icanon' >> exit.txt; sleep 60"
}

exit_code_after_alt_x() {
  send_keys M-x
  wait_screen "Are you sure you want to exit?"
  send_keys y
  for _ in $(seq 200); do [ -s exit.txt ] && [ "$(wc -l < exit.txt)" -ge 2 ] && break; sleep 0.05; done
  [ -s exit.txt ] || fail "krterm did not end within 10 s of the exit"
  grep -qx icanon exit.txt || fail "terminal left raw: $(cat exit.txt)"
  sed -n 's/^EXIT=//p' exit.txt
}

start_krterm
choose_keyset
wait_screen "remote ready"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"

# A macro file that cannot be replaced (a directory took its name).
start_krterm
wait_screen "remote ready"
rm KR.MAC && mkdir KR.MAC
code=$(exit_code_after_alt_x)
[ "$code" = 1 ] || fail "exit code $code with an unwritable KR.MAC"
grep -q "Sorry: ERROR while using macro file" err.txt || fail "no report: $(cat err.txt)"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
rmdir KR.MAC
"$KRCFG" >/dev/null  # KR.CFG was not reached; it is still whole

# KR.CFG that cannot be replaced; a new macro file is made on this start.
start_krterm
choose_keyset
wait_screen "remote ready"
cp KR.CFG cfg.keep && rm KR.CFG && mkdir KR.CFG
code=$(exit_code_after_alt_x)
[ "$code" = 1 ] || fail "exit code $code with an unwritable KR.CFG"
grep -q "cannot write" err.txt || fail "no report: $(cat err.txt)"
tmux -S "$TMUX_SOCKET" kill-session -t "$SESSION"
rmdir KR.CFG && mv cfg.keep KR.CFG

# CHANGE DRIVE (Alt-G) makes / the current directory; the exit still writes
# the program's files here and nothing into /.
before=$(ls / | tr '\n' ' ')
"$KRCFG" Echo=0 >/dev/null
start_krterm
wait_screen "remote ready"
send_keys M-3  # ECHO toggles on; the exit saves it
wait_screen "ECHO is now on"
sleep 0.8
send_keys M-g
wait_screen "Enter=Select drive"
send_keys Enter
sleep 0.5
code=$(exit_code_after_alt_x)
[ "$code" = 0 ] || fail "exit code $code after CHANGE DRIVE: $(cat err.txt)"
[ "$("$KRCFG" Echo)" = 1 ] || fail "KR.CFG here was not written"
[ "$(ls / | tr '\n' ' ')" = "$before" ] || fail "files appeared in /: $(ls /)"
echo "exit_when_files_fail: passed"
