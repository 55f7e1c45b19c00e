#!/usr/bin/env bash
# Fails when a program defines symbols of the project's libraries (the
# namespaces platform, vorb, VORBUtils and the applet's classes).
set -euo pipefail
program="$1"
found="$(nm -C --defined-only "$program" |
  grep -E ' (platform|vorb|VORBUtils|VORB_NativeLock)::|MessageObject|ProcessMessageOutput|ExternalGatewayBase' || true)"
if [ -n "$found" ]; then
  echo "$program carries code of the project's libraries:"
  echo "$found" | head -20
  exit 1
fi
