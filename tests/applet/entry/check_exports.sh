#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with a list of the
# names it may export. Symbols that the linker itself defines are ignored.
set -euo pipefail
library="$1"
allowed="$2"
actual="$(nm -D --defined-only "$library" | awk '{ sub(/@.*/, "", $3) }
  $3 != "" && $3 !~ /^(_init|_fini|_edata|_end|__bss_start)$/ { print $3 }' | sort -u)"
expected="$(awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$allowed" | sort -u)"
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from $allowed:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
