#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz and runs each for FUZZ_SECONDS
# (20 by default), starting from its seeds in fuzz/corpus/<name>.  New inputs
# go to build-fuzz/corpus/<name>, crash inputs to build-fuzz/artifacts/.
# Fails when any target crashes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-20}
dir="$root/build-fuzz"

if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  "$root/scripts/setup.sh"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKR_FUZZ=ON -DKR_TESTS=OFF -DKR_BENCH=OFF -DKR_DESKTOP=OFF >/dev/null
ninja -C "$dir" kr_fuzz_all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"
failed=()
for src in "$root"/fuzz/*_fuzz.cpp; do
  target=$(basename "$src" .cpp)
  name=${target%_fuzz}
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "== $target: ${seconds}s"
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$name-" "$corpus" "${seeds[@]}" 2>"$dir/$target.log"; then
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
