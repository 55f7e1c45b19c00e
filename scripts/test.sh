#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (-Wall -Wextra,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the whole suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"
jobs="$(nproc)"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORB_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600

# Fuzzing: every fuzz/fuzz_* target, built with clang and the sanitizers, runs
# for a bounded time (VORB_FUZZ_SECONDS, default 60) from its corpus
# fuzz/corpus/<name without fuzz_>. New inputs go to a temporary folder, so the
# tree stays as it is; a crash leaves its input in build/fuzz/artifacts.
fuzz_build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVORB_SANITIZE=ON -DVORB_BUILD_FUZZ=ON -DVORB_BUILD_TESTS=OFF >/dev/null
cmake --build "$fuzz_build" -j "$jobs" --target vorb_fuzzers
mkdir -p "$fuzz_build/artifacts"
seconds="${VORB_FUZZ_SECONDS:-60}"
for source in "$root"/fuzz/fuzz_*.cpp; do
  name="$(basename "$source" .cpp)"
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  scratch="$(mktemp -d)"
  echo "== $name (${seconds}s)"
  status=0
  "$fuzz_build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$fuzz_build/artifacts/" -print_final_stats=1 "$scratch" "$corpus" \
    >"$fuzz_build/$name.log" 2>&1 || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$fuzz_build/$name.log"
    echo "$name failed (status $status)" >&2
    exit "$status"
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$fuzz_build/$name.log" || true
done
