#!/usr/bin/env bash
# Every program's command line: --help prints the usage on standard output and
# exits 0, --version prints the name and the package's version and exits 0, an
# unknown option prints the usage on standard error and exits 2.
# Usage: command_lines.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen HOME=$work
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for program in "$@"; do
  name=$(basename "$program")
  "$program" --help >out 2>err
  status=$?
  [ $status = 0 ] || fail "$name --help exited $status"
  grep -qiE '^(usage|aufruf):' out || fail "$name --help printed no usage line: $(head -c 200 out)"

  "$program" --version >out 2>err
  status=$?
  [ $status = 0 ] || fail "$name --version exited $status"
  grep -qF "$version" out || fail "$name --version does not name $version: $(cat out)"

  "$program" --no-such-option >out 2>err
  status=$?
  [ $status = 2 ] || fail "$name --no-such-option exited $status"
  grep -qiE '(usage|aufruf):' err || fail "$name --no-such-option printed no usage on standard error"
  [ ! -s out ] || fail "$name --no-such-option wrote to standard output: $(head -c 200 out)"
done

# A refused option leaves no file behind (krcfg creates KR.CFG for real runs).
if ls "$work" | grep -qi '^kr\.cfg$'; then fail "a refused option created KR.CFG"; fi

[ $failures = 0 ] && echo "command lines of $# programs: ok"
exit $((failures > 0))
