#!/usr/bin/env bash
# The main job: installs what is missing, builds the library and the host
# program (optimised, into build/run) and drives the library through its
# exported entry points with qlt_host. Without arguments it plays
# host/examples/session.txt; otherwise the arguments go to qlt_host as command
# files ("-" reads commands from standard input). See host/README.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/run"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target QLTSignIn qlt_host >/dev/null

if [ $# -eq 0 ]; then set -- "$root/host/examples/session.txt"; fi
files=()
for argument in "$@"; do
  if [ "$argument" = "-" ]; then continue; fi
  files+=("$argument")
done
exec "$build/host/qlt_host" "$build/applet/libQLTSignIn.so" "${files[@]}"
