#!/usr/bin/env bash
# The VT-102 emulation against vttest's first cursor-movement screen: a
# border of '*' and '+' drawn with CUP, CUF, CUB, IND, RI and NEL, and a
# frame of E's (ESC # 8 and erases) in the middle.  Skipped without vttest.
KRTERM=$1 KRCFG=$2 KRHOST=$3
if ! command -v vttest >/dev/null; then
  echo "vttest_cursor: skipped (vttest is not installed)"
  exit 0
fi
source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
"$KRHOST" "$E2E_DIR/host.sock" --shell vttest --term vt102 &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$E2E_DIR/host.sock" ] && break; sleep 0.1; done
"$KRCFG" Port=9 PipeName="$E2E_DIR/host.sock" Emulation=3 >/dev/null

tmux_start "$KRTERM; sleep 60"
choose_keyset
wait_screen "Enter choice number"
# vttest asks for the terminal's identity as it starts; the answer (paced
# by the reply sender) must be in before the choice is typed, or vttest
# reads the rest of it as part of the choice.
sleep $((WAIT_SCALE))
send_keys 1 Enter
wait_screen "Push <RETURN>"
sleep 0.5

mapfile -t rows < <(screen_text)
stars=$(printf '%*s' 80 '' | tr ' ' '*')
pluses="*$(printf '%*s' 78 '' | tr ' ' '+')*"
[ "${rows[0]}" = "$stars" ] || fail "row 1: ${rows[0]}"
[ "${rows[23]}" = "$stars" ] || fail "row 24: ${rows[23]}"
[ "${rows[1]}" = "$pluses" ] || fail "row 2: ${rows[1]}"
[ "${rows[22]}" = "$pluses" ] || fail "row 23: ${rows[22]}"
for r in $(seq 2 21); do
  row=${rows[$r]}
  [ "${#row}" -eq 80 ] && [ "${row:0:2}" = "*+" ] && [ "${row:78:2}" = "+*" ] || fail "row $((r + 1)): $row"
done
frame="        $(printf '%*s' 60 '' | tr ' ' 'E')        "
[ "${rows[8]:2:76}" = "$frame" ] || fail "top of the E frame: ${rows[8]}"
[ "${rows[15]:2:76}" = "$frame" ] || fail "bottom of the E frame: ${rows[15]}"
screen_text | grep -qF "E The screen should be cleared,  and have an unbroken bor- E" || fail "text inside the frame"
echo "vttest_cursor: passed"
