#!/usr/bin/env bash
# Runs a command on a private virtual X display of its own and ends the
# display afterwards: with_xvfb.sh COMMAND [ARGS...].  The command's exit
# status is the script's.  Desktop programs find the display in DISPLAY and
# draw through the X11 platform plugin, as on a user's desktop.
set -uo pipefail
dir=$(mktemp -d /tmp/krxvfb-XXXXXX)
# Xvfb picks a free display number and writes it to the descriptor once it
# accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/log" 2>&1 3>"$dir/display" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if ! [ -s "$dir/display" ]; then
  echo "with_xvfb: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
export DISPLAY=":$(tr -d '\n' <"$dir/display")"
export QT_QPA_PLATFORM=xcb
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit "$status"
