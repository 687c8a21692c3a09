#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz and runs each for FUZZ_SECONDS
# (20 by default), FUZZ_JOBS (2) at a time, starting from its seeds in
# fuzz/corpus/<name>.  New inputs go to build-fuzz/corpus/<name>, crash
# inputs to build-fuzz/artifacts/ (FUZZ_DIR names another build directory).
# Fails when any target crashes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-20}
dir=${FUZZ_DIR:-$root/build-fuzz}

if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  "$root/scripts/setup.sh"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKR_FUZZ=ON -DKR_TESTS=OFF -DKR_BENCH=OFF -DKR_DESKTOP=OFF >/dev/null
ninja -C "$dir" kr_fuzz_all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"

# Runs one target; its log and its exit status stay in build-fuzz.
run_target() {
  local target=$1 name=${1%_fuzz}
  local corpus="$dir/corpus/$name" seeds=()
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  local status=0
  "$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name-" "$corpus" "${seeds[@]}" 2>"$dir/$target.log" || status=$?
  echo "$status" >"$dir/$target.status"
}

# The targets run FUZZ_JOBS at a time (2 by default, one per core), so that
# the stage takes about seconds x targets / jobs.
jobs_max=${FUZZ_JOBS:-2}
targets=()
for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
echo "== ${#targets[@]} targets, ${seconds}s each, $jobs_max at a time"
running=0
for target in "${targets[@]}"; do
  rm -f "$dir/$target.status"
  if ((running >= jobs_max)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true

failed=()
for target in "${targets[@]}"; do
  echo "== $target"
  if [ "$(cat "$dir/$target.status" 2>/dev/null)" != 0 ]; then
    tail -n 40 "$dir/$target.log"
    failed+=("$target")
  else
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$dir/$target.log" || true
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: crashes in ${failed[*]} (inputs under $dir/artifacts)"
  exit 1
fi
echo "fuzz: all targets ran ${seconds}s without a crash"
