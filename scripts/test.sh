#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (-Wall -Wextra,
# AddressSanitizer and UndefinedBehaviorSanitizer) into build/test and runs the
# whole suite, then the whole suite again in a ThreadSanitizer build
# (build/tsan), then each fuzz target for a minute. This is what CI runs.
#
#   scripts/test.sh            everything
#   scripts/test.sh --no-fuzz  both suites, no fuzzing
#
# Each suite runs through scripts/suite.sh, which also runs one test or a few
# of an existing build (see README.md); a run that finds no test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz=1
for argument in "$@"; do
  case "$argument" in
    --no-fuzz) fuzz=0 ;;
    -h | --help) sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "test.sh: unknown option $argument (try --help)" >&2; exit 2 ;;
  esac
done
build="$root/build/test"
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORB_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
"$root/scripts/suite.sh" "$build" | tee "$logs/asan"

tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORB_TSAN=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$tsan" -j "$jobs"
"$root/scripts/suite.sh" "$tsan" | tee "$logs/tsan"

# A bounded run of every fuzz target on its corpus (clang, ASan+libFuzzer).
if [ "$fuzz" -eq 1 ]; then "$root/scripts/fuzz.sh" 60; fi

# Both suite runs, counted once more at the very end of the output.
passed=0
failed=0
for run in asan tsan; do
  read -r bad total < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$logs/$run")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo "tests: $passed passed, $failed failed"
