#!/usr/bin/env bash
# Installs what is missing, builds, and starts krterm connected to the bundled
# local host: a login shell on a pseudo-terminal served on a private Unix
# socket.  The host stops when krterm ends.
#
# krterm keeps its files (KR.CFG and the rest) in $KRTERM_HOME, by default
# ~/.local/share/krterm/localhost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" >/dev/null

runtime=${XDG_RUNTIME_DIR:-/tmp/krterm-$(id -u)}
sockdir="$runtime/krterm"
mkdir -p "$sockdir"
chmod 700 "$sockdir"
socket="$sockdir/localhost.sock"

home=${KRTERM_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/krterm/localhost}
mkdir -p "$home"

# The terminal runs the plain TTY emulation, so the shell is told it has a
# dumb terminal and sends no escape sequences.
"$root/build/krhost" "$socket" --term dumb &
host=$!
trap 'kill "$host" 2>/dev/null; wait "$host" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done

# Line 9 is the socket line; the local host needs no modem strings.
"$root/build/krcfg" -C "$home" Port=9 PipeName="$socket" ModemInit= Emulation=0
cd "$home"
"$root/build/krterm" "$@"
