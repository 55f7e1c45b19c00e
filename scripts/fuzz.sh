#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs each one for a bounded
# time on a copy of its seed corpus (and with fuzz/<name without fuzz_>.dict
# as its dictionary when there is one): scripts/fuzz.sh [seconds per target, default 30].
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
seconds="${1:-30}"

"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVORB_SANITIZE=ON -DVORB_BUILD_FUZZ=ON -DVORB_BUILD_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

for fuzzer in "$build"/fuzz/fuzz_*; do
  name="$(basename "$fuzzer")"
  corpus="$build/corpus/${name#fuzz_}"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  dictionary=()
  if [ -f "$root/fuzz/${name#fuzz_}.dict" ]; then dictionary=(-dict="$root/fuzz/${name#fuzz_}.dict"); fi
  echo "== $name (${seconds}s)"
  # intercept_tls_get_addr=0 for the reason scripts/suite.sh gives.
  (cd "$build" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "${dictionary[@]}" "$corpus")
done
