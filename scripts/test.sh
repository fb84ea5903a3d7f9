#!/usr/bin/env bash
# Installs what is missing, builds everything with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test (the desktop scenarios on a virtual X display
# among them), then runs the fuzz targets on their seed corpora within a fixed total time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

jobs=$(nproc)
build=${TARN_TEST_BUILD:-build/test}
# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer serves the tests and
# the fuzz targets: the libraries compile once, with libFuzzer's coverage, and clang
# compiles the test sources in about half GCC's time. Line tables are all a sanitizer's
# report needs; test code itself compiles unoptimised (see cmake/TarnHelpers.cmake). LLVM's
# linker links the sanitized programs in a fraction of the GNU linker's time.
# A build folder configured earlier with another compiler is laid anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="-O1" -DCMAKE_CXX_FLAGS="-O1" \
  -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld" -DCMAKE_SHARED_LINKER_FLAGS="-fuse-ld=lld" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fuse-ld=lld" \
  -DTARN_FUZZ=ON -DTARN_TESTS=ON -DTARN_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# Services the tests need (a private PostgreSQL server, ...) start here and stop at exit.
if [ -x scripts/test-services.sh ]; then
  # shellcheck disable=SC1091
  source scripts/test-services.sh
fi

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

if [ "${TARN_SKIP_FUZZ:-0}" = "1" ]; then
  exit 0
fi

# Fuzz targets: each runs on its seed corpus for a bounded time.
if ! grep -q '=' "$build/fuzzers.txt" 2>/dev/null; then
  echo "no fuzz targets"
  exit 0
fi
# The targets share a fixed total time, TARN_FUZZ_BUDGET seconds of wall time (default
# 180) with one target per core: each gets its share, at least 10 and at most 60 seconds,
# unless TARN_FUZZ_SECONDS sets its time.
targets=$(grep -c '=' "$build/fuzzers.txt")
parallel=${TARN_FUZZ_JOBS:-$jobs}
budget=${TARN_FUZZ_BUDGET:-180}
seconds=${TARN_FUZZ_SECONDS:-$(( budget * parallel / targets ))}
if [ -z "${TARN_FUZZ_SECONDS:-}" ]; then
  [ "$seconds" -lt 10 ] && seconds=10
  [ "$seconds" -gt 60 ] && seconds=60
fi
# A fixed seed makes this short run repeat itself: what it finds shows again on the next
# run of the same commit. Searching for new crashes is the job of long campaigns by hand
# (TARN_FUZZ_SEED=0 lets libFuzzer pick a seed, TARN_FUZZ_SECONDS a longer time).
seed=${TARN_FUZZ_SEED:-1}
fuzz_logs=$(mktemp -d)
run_target() {
  local name=$1 corpus=$2 maxlen=$3
  local work bin
  work=$(mktemp -d)
  bin=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
  local extra=()
  if [ -n "$maxlen" ]; then extra+=("-max_len=$maxlen"); fi
  if ASAN_OPTIONS=detect_leaks=1 "$bin" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      "${extra[@]}" -artifact_prefix="$work/" "$work" "$corpus" >"$work/log" 2>&1; then
    echo "fuzzed $name for ${seconds}s: $(tail -n 1 "$work/log")" >"$fuzz_logs/$name.ok"
  else
    {
      echo "fuzz target $name failed:"
      tail -n 60 "$work/log"
      # The input that failed, so that it can be run again from this output alone.
      for unit in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -f "$unit" ] || continue
        echo "input $(basename "$unit") ($(stat -c %s "$unit") bytes), base64:"
        head -c 65536 "$unit" | base64 -w 100
      done
    } >"$fuzz_logs/$name.failed"
  fi
  rm -rf "$work"
}
while IFS='=' read -r name corpus maxlen; do
  [ -n "$name" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  run_target "$name" "$corpus" "$maxlen" &
done <"$build/fuzzers.txt"
wait
cat "$fuzz_logs"/*.ok 2>/dev/null || true
fuzz_failed=0
if ls "$fuzz_logs"/*.failed >/dev/null 2>&1; then
  cat "$fuzz_logs"/*.failed
  fuzz_failed=1
fi
rm -rf "$fuzz_logs"
if [ "$fuzz_failed" -ne 0 ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
