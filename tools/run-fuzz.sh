#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) in a build folder of their
# own and runs each for a bounded time, starting from its seed corpus in tests/fuzz/corpus.
# A crash, a hang (-timeout) or runaway memory (-rss_limit_mb, -malloc_limit_mb) fails the
# run; the input that caused it is left in $build/fuzz-artifacts.
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)
#   FUZZ_TARGETS   target names to run (default: all)
# A target that reads through a child process names, in a closing line, the children that
# died of a signal or a sanitizer report inside a third party's library: shown, not failed.
# Reproduce a find: $build/tests/fuzz/<target> <artifact file>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}

export CCACHE_BASEDIR=$root
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJOV_FUZZ=ON -DJOV_BUILD_DESKTOP=OFF -DJOV_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target jov_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
targets=${FUZZ_TARGETS:-$(cd tests/fuzz/corpus && ls)}
mkdir -p "$build/fuzz-artifacts"
failed=()
for name in $targets; do
  work=$build/fuzz-corpus/$name
  mkdir -p "$work"
  log=$build/fuzz-$name.log
  echo "== $name: ${seconds}s"
  if "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -max_len=16384 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$work" "tests/fuzz/corpus/$name" \
      >"$log" 2>&1; then
    awk '/^stat::number_of_executed_units|^Done/ {print}
         /children: / {named = 1; print; next}
         named && /^  [0-9]/ {print; next}
         {named = 0}' "$log"
  else
    tail -n 60 "$log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $build/fuzz-artifacts)"
  exit 1
fi
