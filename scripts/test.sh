#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in three
# builds: a normal one, an AddressSanitizer + UndefinedBehaviorSanitizer one
# and a ThreadSanitizer one; then runs every fuzz target for a short while.
# Each stage prints how long it took; the end is one line per build and a
# total.  KR_SKIP_TSAN=1 leaves the ThreadSanitizer build out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

started=$(date +%s)
stage_start=$started
# Prints the time the stage that just ended took, and the time so far.
stage_done() {
  local now
  now=$(date +%s)
  printf '== stage %-28s %4ds (total %4ds)\n' "$1" $((now - stage_start)) $((now - started))
  stage_start=$now
}

"$root/scripts/setup.sh"
stage_done "setup"

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs ctest in a build directory, keeping its output for the summary.
run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$logs/$(basename "$dir").log"
  return "${PIPESTATUS[0]}"
}

builds=(build build-asan)
"$root/scripts/build.sh" "$root/build"
stage_done "normal build"
run_ctest "$root/build"
stage_done "normal tests"

# The Debian package from the normal build (set to the /usr prefix, so only
# the data lookup and the links are redone): its file list, and --version of
# the programs of an unpacked copy.
deb=$("$root/scripts/package.sh" "$root/build" | tail -n 1)
dpkg-deb -c "$deb" | awk '{print $6}' >"$logs/package-files"
for f in ./usr/bin/krterm ./usr/bin/krxfer ./usr/bin/krhost ./usr/bin/krcfg ./usr/bin/orvena-install \
  ./usr/share/krterm/KEYLIST ./usr/share/krterm/KR.MDM ./usr/share/man/man1/krterm.1.gz \
  ./usr/share/man/man5/krterm-files.5.gz ./usr/share/doc/krterm/copyright; do
  grep -qxF "$f" "$logs/package-files" || { echo "package: $f missing"; exit 1; }
done
if grep -qxF ./usr/bin/install "$logs/package-files"; then echo "package: usr/bin/install present"; exit 1; fi
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/krterm" --version
QT_QPA_PLATFORM=offscreen "$unpacked/usr/bin/krxfer" --version
rm -rf "$unpacked"
stage_done "package"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-asan" -DKR_SANITIZE=ON -DKR_BENCH=OFF
stage_done "sanitizer build"
run_ctest "$root/build-asan"
stage_done "sanitizer tests"

if [ "${KR_SKIP_TSAN:-0}" != 1 ]; then
  builds+=(build-tsan)
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  "$root/scripts/build.sh" "$root/build-tsan" -DKR_TSAN=ON -DKR_BENCH=OFF
  stage_done "thread sanitizer build"
  # The whole suite under ThreadSanitizer: the test program, and the
  # end-to-end scripts, which run the real program under tmux and fail when
  # it (or a tool beside it) writes a report (tests/e2e/lib.sh).
  run_ctest "$root/build-tsan"
  stage_done "thread sanitizer tests"
fi

"$root/scripts/fuzz.sh"
stage_done "fuzzing"

# Every ctest run passed (set -e stops at a failure); one line per build, then
# the total of runs (the same tests run once in each build).
total=0
for build in "${builds[@]}"; do
  n=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$logs/$build.log" | tail -1)
  n=${n:-0}
  total=$((total + n))
  case $build in
    build) echo "tests, normal build: $n passed, 0 failed" ;;
    build-asan) echo "tests, address sanitizer build: $n passed, 0 failed" ;;
    build-tsan) echo "tests, thread sanitizer build: $n passed, 0 failed" ;;
  esac
done
echo "all: $total test runs passed (each build runs the whole suite), in $(( $(date +%s) - started ))s"
