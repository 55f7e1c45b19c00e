#!/usr/bin/env bash
# Runs the tests of one build with the settings its sanitizers need:
#   scripts/suite.sh BUILD [CTEST OPTIONS...]
# e.g. scripts/suite.sh build/test -R PathRules, or -L, -E, -j 1 ...
#
# BUILD is a configured build folder (build/test, or build/tsan for a build
# made with -DVORB_TSAN=ON, which runs with the GLib suppressions of tsan.supp
# and without address-space randomisation), or a folder inside one for the
# tests of that folder alone (build/test/tests/host). Failing tests show
# their output.
# A filter or a build that matches no test is a failure ("No tests were
# found!!!", exit 8), never a silent pass.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -eq 0 ]; then
  echo "usage: scripts/suite.sh BUILD [CTEST OPTIONS...] (--help says more)" >&2
  exit 2
fi
if [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,12s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
  exit 0
fi
build="$1"
shift
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "suite.sh: $build is not a configured build with tests (build it with scripts/test.sh, or see README.md)" >&2
  exit 2
fi

ctest_command=(ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 600 --no-tests=error "$@")
# The build's own settings are in the cache at its top.
top="$(cd "$build" && pwd)"
while [ ! -f "$top/CMakeCache.txt" ] && [ "$top" != "/" ]; do top="$(dirname "$top")"; done
if grep -q '^VORB_TSAN:BOOL=ON$' "$top/CMakeCache.txt" 2>/dev/null; then
  # ThreadSanitizer's fixed memory layout does not fit every kernel's
  # randomised one; tsan.supp names the uninstrumented GLib stack of the
  # keychain's client library, and only it.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
    exec setarch "$(uname -m)" -R "${ctest_command[@]}"
fi
# intercept_tls_get_addr=0: the compiler's sanitizer runtime takes a dynamic
# TLS block that happens to start at a certain offset in its page for an old
# glibc layout, reads a bogus range from it, and its leak check then dies at
# exit ("Tracer caught signal 11") at random. Without the interception the
# blocks are found as ordinary heap blocks, so the leak check still sees them.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" exec "${ctest_command[@]}"
