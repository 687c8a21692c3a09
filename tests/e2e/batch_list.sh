#!/usr/bin/env bash
# The batch send list against a real receiver: SEND FILES with Zmodem opens
# the list; two names typed (one with a blank), one through a wildcard and
# one with a double quote marked in the file navigator (F3); the panel
# shows each file's size and time and the totals; Enter on the directory
# starts the upload and rz on the far side receives all four byte-identical.
KRTERM=$1 KRCFG=$2 KRHOST=$3
source "$(dirname "$0")/lib.sh"
command -v rz >/dev/null || { echo "batch_list: skipped (no rz)"; exit 0; }

cd "$E2E_DIR"
mkdir -p src up
head -c 300000 /dev/urandom > "src/a one.txt"
head -c 5000 /dev/urandom > 'src/q"uote.bin'
head -c 2048 /dev/urandom > src/b.dat
head -c 100000 /dev/urandom > src/nav.bin
FILES=("a one.txt" 'q"uote.bin' b.dat nav.bin)

"$KRHOST" "$E2E_DIR/ul.sock" --term dumb --shell "cd '$E2E_DIR/up' && exec rz -q" &
PIDS+=($!)
for _ in $(seq 50); do [ -S ul.sock ] && break; sleep 0.1; done
# Speed 2400: 240 characters a second, estimated at 216.
"$KRCFG" Port=9 PipeName="$E2E_DIR/ul.sock" Speed=2400 Emulation=1 UploadDir="$E2E_DIR/src" Music=0 Log=1 >/dev/null

tmux_start "$KRTERM; echo EXIT=\$? > $E2E_DIR/exit.txt; sleep 60"
choose_keyset
wait_screen "Press Ctrl+Home"
sleep 0.5
send_keys PPage
wait_screen "Send Files"
send_keys Enter
wait_screen "Send Batch"
wait_screen "  F3     Pick files from navigator"
# The field starts in the upload directory: names are typed after it.
send_keys -l "a one.txt"
send_keys Enter
wait_screen "a one   .txt"
send_keys -l "nav.bin"
send_keys Enter
wait_screen "nav     .bin"
send_keys -l "*.dat"
send_keys Enter
wait_screen "b       .dat"
# The navigator starts in the field's directory; q selects q"uote.bin,
# Space marks it, Enter returns it.
send_keys F3
wait_screen "[SPACE] Mark"
wait_screen 'q"uote.bin'
send_keys q Space Enter
wait_screen 'q"uote  .bin'

# The panel: 300,000 bytes are 292 K and 1388 s; 100,000 are 97 K and 462 s;
# 2,048 are 2 K and 9 s; 5,000 are 4 K and 23 s: 395 K and 31:22 in all.
wait_screen "File List"
screen=$(screen_text)
for row in "a one   .txt ▌    292K 23:08 min" "nav     .bin ▌     97K  7:42 min" \
  "b       .dat ▌      2K  0:09 min" 'q"uote  .bin ▌      4K  0:23 min' "START UPLOAD ▌" \
  "Total          395K    31:22 min"; do
  grep -qF -- "$row" <<<"$screen" || fail "the panel has no row: $row"
done
# The field fell back to the directory the navigator was left in.
grep -qF -- "  >$E2E_DIR/src/ " <<<"$screen" || fail "the field does not hold the directory"
[ -n "${BATCH_LIST_SHOW:-}" ] && echo "$screen"

send_keys Enter
for _ in $(seq 300); do [ -f 'up/q"uote.bin' ] && break; sleep 0.1; done
sleep 0.5
for f in "${FILES[@]}"; do cmp "src/$f" "up/$f" || fail "up/$f differs"; done
[ "$(ls up | wc -l)" -eq 4 ] || fail "the receiver holds: $(ls up | tr '\n' ' ')"
for _ in $(seq 200); do grep -qF "File(s) sent successfully" KRUSE.LOG 2>/dev/null && break; sleep 0.05; done
grep -qF "Send file(s) \"$E2E_DIR/src/a one.txt\" \"$E2E_DIR/src/nav.bin\"" KRUSE.LOG ||
  fail "usage log: $(cat KRUSE.LOG)"
grep -qF "File(s) sent successfully" KRUSE.LOG || fail "usage log: $(cat KRUSE.LOG)"
echo "batch_list: passed"
