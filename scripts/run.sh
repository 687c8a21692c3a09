#!/usr/bin/env bash
# Installs what is missing, builds, and starts krterm connected to the bundled
# local host: a login shell on a pseudo-terminal served on a private Unix
# socket.  The host stops when krterm ends.
#
# krterm keeps its files (KR.CFG and the rest) in $KRTERM_HOME, by default
# ~/.local/share/krterm/localhost.  A new KR.CFG starts with the VT-102
# emulation; after that the emulation is the user's choice.  The line speaks
# telnet and UTF-8 ("utf8:telnet:" before the socket path), so the shell gets
# the terminal type of the emulation in use (described in
# $KRTERM_HOME/terminfo) and a terminal sized like the terminal area, resized
# with the 43- and 50-line modes; it runs with LANG=C.UTF-8 ($KRTERM_LOCALE to
# ask for another locale) and the erase character that Backspace sends.
#
# KRTERM_BIN names a directory that already holds krterm, krcfg and krhost;
# then nothing is installed or built (the tests run the script this way).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${KRTERM_BIN:-}
if [ -z "$bin" ]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh" "$root/build" >/dev/null
  bin=$root/build
fi

runtime=${XDG_RUNTIME_DIR:-/tmp/krterm-$(id -u)}
sockdir="$runtime/krterm"
mkdir -p "$sockdir"
chmod 700 "$sockdir"
socket="$sockdir/localhost.sock"

home=${KRTERM_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/krterm/localhost}
mkdir -p "$home"

# The program's own files are found without regard to letter case.
owned_file() { find "$home" -maxdepth 1 -iname "$1" -print -quit; }

# Replaces a file of the home directory in one step: a temporary file beside
# it, flushed, renamed over it.
replace_file() {
  local target=$1 tmp
  tmp=$(mktemp "$home/.run-XXXXXX")
  cat >"$tmp"
  sync "$tmp"
  mv -f "$tmp" "$target"
}

# Line 9 is the socket line, speaking telnet (for the terminal type and size)
# with UTF-8 text; the local host needs no modem strings.  A new
# configuration starts with VT-102, the emulation that runs full-screen
# programs; an existing one keeps the emulation the user chose.
settings=(Port=9 PipeName="utf8:telnet:$socket" ModemInit=)
[ -n "$(owned_file KR.CFG)" ] || settings+=(Emulation=3)
"$bin/krcfg" -C "$home" "${settings[@]}" >/dev/null
emulation=$("$bin/krcfg" -C "$home" Emulation)
case $emulation in [0-4]) ;; *) emulation=0 ;; esac

# The VT-102 terminal type says that lines wrap at column 80, so the VT-102
# settings get "Scroll end of line" on (a new file starts from the standard
# settings with it on).
vt102=$(owned_file VT102.EMU)
if [ -z "$vt102" ]; then
  replace_file "$home/VT102.EMU" <"$root/data/localhost_vt102.emu"
elif ! head -n 1 "$vt102" | grep -qE '^ *-?[0-9]+ +1 '; then
  sed -E '1s/^( *-?[0-9]+ +)-?[0-9]+ /\11 /' "$vt102" | replace_file "$vt102"
fi
vt102=$(owned_file VT102.EMU)

# Backspace sends DEL when BsIsDel is set, or in VT-102 when its own
# "Backspace=DEL" (the first number of VT102.EMU) is.
erase=bs
[ "$("$bin/krcfg" -C "$home" BsIsDel)" = 0 ] || erase=del
if [ "$emulation" = 3 ] && ! head -n 1 "$vt102" | grep -qE '^ *0 '; then erase=del; fi

# Our own descriptions of the emulations, for the programs the shell runs.
terminfo="$home/terminfo"
tic -x -o "$terminfo" "$root/data/krterm.terminfo"

host_options=(--telnet --emulation "$emulation" --terminfo "$terminfo" --erase "$erase"
  --locale "${KRTERM_LOCALE:-C.UTF-8}")
"$bin/krhost" "$socket" "${host_options[@]}" &
host=$!
# The host may have ended first (its shell exited); the run command still
# ends with krterm's status.
trap 'kill "$host" 2>/dev/null || true; wait "$host" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done

cd "$home"
"$bin/krterm" "$@"
