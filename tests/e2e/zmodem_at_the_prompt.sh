#!/usr/bin/env bash
# A download started with sz at the shell prompt of the local host: the file
# arrives whole, the closing exchange sends nothing into the shell that takes
# the line back (no "command not found" lines), the protocol's opening header
# is gone from the screen, and the shell's next prompt is shown.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
command -v sz >/dev/null && command -v bash >/dev/null || { echo "zmodem_at_the_prompt: skipped (no sz or bash)"; exit 0; }

cd "$E2E_DIR"
mkdir -p src down home
head -c 300000 /dev/urandom > src/data.bin
# The local host's own login shell, as the run command starts it.
"$KRHOST" "$E2E_DIR/host.sock" --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S host.sock ] && break; sleep 0.1; done
"$KRCFG" -C home Port=9 PipeName="$E2E_DIR/host.sock" ModemInit= Emulation=0 DownloadDir="$E2E_DIR/down" \
  Music=0 >/dev/null
cd home
tmux_start "$KRTERM; sleep 60"
choose_keyset
wait_screen "Press Ctrl+Home"
sleep 1
send_keys "cd '$E2E_DIR/src'; PS1='kr\$ '" Enter
wait_screen 'kr$'
send_keys 'sz data.bin' Enter
for _ in $(seq 300); do cmp -s ../src/data.bin ../down/data.bin && break; sleep 0.1; done
cmp ../src/data.bin ../down/data.bin || fail "the download is not whole"
for _ in $(seq 100); do screen_text | grep -q "File Transfer Information" || break; sleep 0.1; done
# The closing exchange waits up to 2 s for an answer; give any junk time to show.
sleep 3
screen=$(screen_text)
grep -q "command not found" <<<"$screen" && fail "the shell was sent protocol headers"
grep -qE 'B0[0-9a-f]{12}' <<<"$screen" && fail "a protocol header is left on the screen"
# The row under the command holds the shell's new prompt and nothing else.
after=$(grep -A1 -F 'kr$ sz data.bin' <<<"$screen" | tail -n 1)
[[ "$after" =~ ^kr\$\ *$ ]] || fail "not just the prompt after the transfer (the row reads: $after)"
echo "zmodem_at_the_prompt: passed"
