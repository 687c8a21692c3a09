#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: a
# normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build,
# then runs every fuzz target for a short while.  Ends with one summary line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs ctest in a build directory, keeping its output for the summary.
run_ctest() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" 2>&1 | tee "$logs/$(basename "$1").log"
  return "${PIPESTATUS[0]}"
}

"$root/scripts/build.sh" "$root/build"
run_ctest "$root/build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-asan" -DKR_SANITIZE=ON -DKR_BENCH=OFF
run_ctest "$root/build-asan"

"$root/scripts/fuzz.sh"

# Both ctest runs passed (set -e stops at a failure); one line per build, then
# the total of runs (the same tests run once in each build).
total=0
for build in build build-asan; do
  n=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$logs/$build.log" | tail -1)
  n=${n:-0}
  total=$((total + n))
  case $build in
    build) echo "tests, normal build: $n passed, 0 failed" ;;
    *) echo "tests, sanitizer build: $n passed, 0 failed" ;;
  esac
done
echo "all: $total test runs passed (each build runs the whole suite)"
