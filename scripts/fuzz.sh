#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs each one for a bounded
# time on a copy of its seed corpus: scripts/fuzz.sh [seconds per target, default 30].
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
seconds="${1:-30}"

"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVORB_SANITIZE=ON -DVORB_BUILD_FUZZ=ON -DVORB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

for fuzzer in "$build"/fuzz/fuzz_*; do
  name="$(basename "$fuzzer")"
  corpus="$build/corpus/${name#fuzz_}"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  echo "== $name (${seconds}s)"
  (cd "$build" && "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus")
done
