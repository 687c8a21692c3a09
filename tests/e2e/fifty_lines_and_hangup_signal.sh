#!/usr/bin/env bash
# ScreenRows 50 in KR.CFG gives a 50-row display (49 terminal rows above the
# status row) on a terminal that has them; SIGHUP ends the program in order.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell 'for i in $(seq 1 60); do echo "line $i"; done; cat' --term dumb &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=0 ScreenRows=50 StatusLineRow=50 >/dev/null
tmux -S "$TMUX_SOCKET" -f /dev/null new-session -d -s "$SESSION" -x 80 -y 50 \
  "echo \$\$ > $E2E_DIR/pid; exec $KRTERM"
choose_keyset
wait_screen "line 60"
# 60 lines and the cursor row below them in 49 rows: line 13 on top, 60 on row 48.
rows=$(screen_text)
top=$(echo "$rows" | sed -n 1p)
row48=$(echo "$rows" | sed -n 48p)
case "$top" in "line 13"*) ;; *) fail "top row is '$top'" ;; esac
case "$row48" in "line 60"*) ;; *) fail "row 48 is $row48" ;; esac

pid=$(cat "$E2E_DIR/pid")
kill -HUP "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "krterm still runs after SIGHUP"
[ "$(stat -c %s KR.CFG)" = 9354 ] || fail "KR.CFG not written"
[ "$("$KRCFG" ScreenRows)" = 50 ] || fail "ScreenRows not kept"
echo "fifty_lines_and_hangup_signal: passed"
