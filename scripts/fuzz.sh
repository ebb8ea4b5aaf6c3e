#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, -DQVR_FUZZ=ON, ASan and UBSan) in build/fuzz and runs each for
# the given number of seconds (default 30), starting from its seed corpus in the tree. New inputs stay in
# build/fuzz/corpus; a crash leaves its input in build/fuzz/crashes and fails the script.
#   scripts/fuzz.sh [seconds]      QVR_FUZZ_JOBS=n parallel targets (default: half the cores)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${QVR_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${QVR_FUZZ_JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON -DQVR_FUZZ=ON \
  -DBUILD_TESTING=OFF -DQVR_AREAS="platform/engine-core;engine-modules;tools" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers >/dev/null

# The targets use the shared sanitizer runtime (modules link with --no-undefined), which the loader
# may place after the program's own libraries.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}:verify_asan_link_order=0
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitizer/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/corpus" "$build/crashes" "$build/logs"

run_one() {
  local name=$1 seeds work log
  seeds=$(cat "$build/fuzz/$name.corpus")
  work="$build/corpus/$name"
  log="$build/logs/$name.log"
  mkdir -p "$work"
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$work" "$seeds" >"$log" 2>&1 </dev/null; then
    printf '%-16s ok    %12s executions\n' "$name" "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  else
    printf '%-16s FAILED (see %s)\n' "$name" "$log"
    return 1
  fi
}
export -f run_one
export build seconds

targets=$(cd "$build/fuzz" && ls *.corpus | sed 's/\.corpus$//')
echo "fuzzing $(echo "$targets" | wc -w) targets for ${seconds}s each, $jobs at a time"
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
