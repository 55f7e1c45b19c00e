#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what arrives there:
# exactly the shared library and the exported headers, which a C program can
# compile and link against.
set -euo pipefail
build="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="include/qltsignin/Export.h
include/qltsignin/HostInterface.h
include/qltsignin/NMBInterface.h
include/qltsignin/ResultStatus.h
lib/libQLTSignIn.so"
actual="$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
  echo "installed files differ:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

cat > "$work/user.c" <<'PROGRAM'
#include <qltsignin/HostInterface.h>
#include <qltsignin/NMBInterface.h>
#include <qltsignin/ResultStatus.h>

int main(void) {
  InitializeFnPtr start = 0;
  struct NMBLibStruct* ref = nmb_createLibRef(0);
  void* handle = ref;
  (void)start;
  if (qlt_status_gloss(QLT_STATUS_NO_SUCH_SESSION)[0] == '\0') return 1;
  return nmb_freeLibRef(&handle) == NMB_OK ? 0 : 1;
}
PROGRAM
cc -std=c11 -Wall -Wextra -Werror -I"$prefix/include" -c "$work/user.c" -o "$work/user.o"
# A sanitizer build's library leaves its runtime to the program that loads it.
cc "$work/user.o" -L"$prefix/lib" -lQLTSignIn -Wl,--allow-shlib-undefined -o "$work/user"
echo "installed and usable"
