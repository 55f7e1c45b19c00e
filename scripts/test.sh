#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (-Wall -Wextra,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the whole suite,
# then the whole suite again in a ThreadSanitizer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORB_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 | tee "$logs/asan"

# The same suite under ThreadSanitizer, in a build of its own. Address-space
# randomisation is off for it (setarch -R): ThreadSanitizer's fixed memory
# layout does not fit every kernel's randomised one. scripts/tsan.supp names
# the uninstrumented GLib stack of the keychain's client library, and only it.
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORB_TSAN=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$tsan" -j "$jobs"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
  setarch "$(uname -m)" -R ctest --test-dir "$tsan" -j "$jobs" --output-on-failure --timeout 600 | tee "$logs/tsan"

# A bounded run of every fuzz target on its corpus (clang, ASan+libFuzzer).
"$root/scripts/fuzz.sh" 60

# Both suite runs, counted once more at the very end of the output.
passed=0
failed=0
for run in asan tsan; do
  read -r bad total < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$logs/$run")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo "tests: $passed passed, $failed failed"
