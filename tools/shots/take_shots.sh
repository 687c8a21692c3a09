#!/usr/bin/env bash
# Screenshots (PNG) of the desktop programs' windows on a private virtual X
# display: take_shots.sh BUILD_DIR OUT_DIR, with BUILD_DIR configured with
# -DKR_SHOTS=ON and built (ninja krterm krcfg krhost krxfer_shots
# install_shots).  krxfer is shown waiting, during a Zmodem download from sz
# through krterm (under tmux, the far side slowed to about 80 KB/s), and once
# the line garbles one byte in every 4 KB; then the installer's five windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
if [ -z "${DISPLAY:-}" ] || [ "${KR_SHOTS_INNER:-}" != 1 ]; then
  KR_SHOTS_INNER=1 exec bash "$root/tests/support/with_xvfb.sh" bash "$0" "$build" "$out"
fi

work=$(mktemp -d /tmp/krshots-XXXXXX)
trap 'tmux -S "$work/tmux.sock" kill-server 2>/dev/null; kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export KRXFER_SOCKET=$work/krxfer.sock
rm -f "$out"/phase1 "$out"/phase2
"$build/tools/shots/krxfer_shots" "$out" &
shots=$!
until [ -e "$out/phase1" ]; do sleep 0.1; done

cd "$work"
mkdir -p src down
head -c 3000000 /dev/urandom >src/report.dat
# The far side: sz through a relay that passes 4 KB each 50 ms, and garbles
# one byte of each block once the file SPOIL exists.
relay='$|=1; while (sysread(STDIN, $b, 4096)) { substr($b, 100, 1) ^= "U" if -e "SPOIL" && length($b) > 100; syswrite(STDOUT, $b); select(undef, undef, undef, 0.05) }'
"$build/krhost" "$work/far.sock" --term dumb --shell "sleep 3; cd '$work/src' && sz -q report.dat | perl -e '$relay'" &
for _ in $(seq 50); do [ -S far.sock ] && break; sleep 0.1; done
"$build/krcfg" Port=9 PipeName="$work/far.sock" Emulation=1 DownloadDir="$work/down" Music=0 >/dev/null
tmux -S "$work/tmux.sock" -f /dev/null new-session -d -s kr -x 80 -y 25 "$build/krterm"
sleep 1.5
tmux -S "$work/tmux.sock" send-keys -t kr Enter  # the key set a first start asks for
until [ -e "$out/phase2" ]; do sleep 0.1; done
touch "$work/src/SPOIL"
wait "$shots"
rm -f "$out"/phase1 "$out"/phase2

mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config "$build/tools/shots/install_shots" "$build/install" "$out"
ls "$out"/*.png
