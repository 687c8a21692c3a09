#!/usr/bin/env bash
# unpack_test.sh UNPACK: the unpack script extracts a plain archive (creating
# the destination) and refuses, creating nothing, archives with an absolute
# member, a ".." member, or a symbolic or hard link pointing outside.
set -uo pipefail
unpack=$1
work=$(mktemp -d /tmp/kr-unpack-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p src/sub && echo data >src/sub/file && ln -s file src/sub/near && ln -s ../sub/file src/sub/back
(cd src && bsdtar -cf ../good.tar sub) || exit 1
"$unpack" good.tar "$work/out/new" || fail "good archive: exit $?"
[ "$(cat out/new/sub/file 2>/dev/null)" = data ] || fail "good archive: file not extracted"
[ "$(cat out/new/sub/back 2>/dev/null)" = data ] || fail "good archive: inner link not extracted"

# The refused archives, each named by the member the message must name.
(cd src && bsdtar -cPf ../absolute.tar "$work/src/sub/file") || exit 1
(cd src && bsdtar -cf ../dotdot.tar -s '|^sub/file$|sub/../../file|' sub/file) || exit 1
ln -s ../../outside src/sub/up && (cd src && bsdtar -cf ../symlink-up.tar sub/up) || exit 1
ln -s /etc/passwd src/sub/abs && (cd src && bsdtar -cf ../symlink-abs.tar sub/abs) || exit 1
mkdir hl && echo x >hl/f1 && ln hl/f1 hl/f2 &&
  (cd hl && bsdtar -cf ../renamed.tar -s '|f1$|../../f1|h' f1 f2) &&
  bsdtar -cf hardlink.tar --exclude '*f1' @renamed.tar || exit 1

while read -r archive member; do
  rm -rf out
  "$unpack" "$archive" "$work/out" 2>err
  status=$?
  [ $status -eq 2 ] || fail "$archive: exit $status, expected 2"
  grep -qF -- "'$member'" err || fail "$archive: message does not name $member: $(cat err)"
  [ -e out ] && fail "$archive: the destination was created"
done <<LIST
absolute.tar $work/src/sub/file
dotdot.tar sub/../../file
symlink-up.tar sub/up
symlink-abs.tar sub/abs
hardlink.tar f2
LIST

"$unpack" missing.tar out 2>/dev/null && fail "a missing archive was reported as unpacked"
"$unpack" good.tar 2>/dev/null && fail "a missing argument was accepted"

[ $failures -eq 0 ] && echo "unpack tests passed"
exit $((failures > 0))
