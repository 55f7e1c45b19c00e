#!/usr/bin/env bash
# Fails when a test of the build has a name that cannot be copied from a
# failing run into `ctest -R` or `--gtest_filter`: only letters, digits and
# "_" "." "/" "-" are allowed, and a case of a table is named by its data,
# never by its place alone (a name ending in "/<digits>").
set -euo pipefail
ctest="$1"
build="$2"
names="$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')"
if [ -z "$names" ]; then
  echo "no tests are listed in $build"
  exit 1
fi
unplain="$(grep -v -E '^[A-Za-z0-9_./-]+$' <<<"$names" || true)"
unnamed="$(grep -E '/[0-9]+$' <<<"$names" || true)"
if [ -n "$unplain" ]; then
  echo "test names with other characters (a printed parameter?):"
  head -20 <<<"$unplain"
fi
if [ -n "$unnamed" ]; then
  echo "table cases named by their place only (no name generator?):"
  head -20 <<<"$unnamed"
fi
[ -z "$unplain" ] && [ -z "$unnamed" ]
