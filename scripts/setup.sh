#!/usr/bin/env bash
# Installs the Debian packages this project builds, tests and benchmarks
# with, when any is missing. Idempotent; silent when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format gcc-multilib libclang-rt-14-dev
  libsqlite3-dev sqlite3 libcrypto++-dev libboost-regex-dev zlib1g-dev libxml2-dev
  libcurl4-openssl-dev ca-certificates uuid-dev libutf8proc-dev libsecret-1-dev libsystemd-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev
  nginx-light tinyproxy gnome-keyring libsecret-tools dbus dbus-daemon openssl
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
