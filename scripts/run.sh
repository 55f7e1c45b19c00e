#!/usr/bin/env bash
# The main job: a real sign-in through the library's exported entry points.
#
#   scripts/run.sh [COMMAND_FILE | -]...
#
# Installs what is missing, builds the library and the host program
# (optimised, into build/run), starts a stand-in QLT server (nginx asking for
# Basic credentials of a demo user, on a free loopback port, in a temporary
# folder) and a private keychain (gnome-keyring in a D-Bus session of its own,
# in a temporary home), and plays host/examples/session.txt with qlt_host:
# open a session, authorise, fetch, sign out, close. It prints a line for each
# phase, every message and reply, and a verdict at the end: signed in as the
# user, or what failed (exit 1; 2 for a command file that cannot be read or a
# variable that cannot be used). Everything started is stopped again and the
# temporary folder removed.
#
# Arguments replace the command file; "-" reads commands from standard input,
# in any position. See host/README.md.
#
# Variables:
#   QLT_URL, QLT_USER, QLT_PASSWORD  play against that server instead (no
#                 stand-in is started)
#   QLT_PORT      the stand-in's sign-in port (default: a free one)
#   QLT_KEEP=1    keep the temporary home (the library's log files and store)
#                 and the stand-in's logs, and say where they are
#   QLT_SOURCE, QLT_BUILD  the source tree to build and the build folder
#                 (default: this tree and build/run)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_tree="${QLT_SOURCE:-$root}"
build="${QLT_BUILD:-$root/build/run}"

say() { echo "run.sh: $*"; }
complain() { echo "run.sh: $*" >&2; }

# Why a command file cannot be read, or nothing when it can.
unreadable() {
  if [ ! -e "$1" ]; then echo "No such file or directory"
  elif [ -d "$1" ]; then echo "Is a directory"
  elif [ ! -r "$1" ]; then echo "Permission denied"
  fi
}

if [ $# -eq 0 ]; then set -- "$root/host/examples/session.txt"; fi
for file in "$@"; do
  if [ "$file" = "-" ]; then continue; fi
  reason="$(unreadable "$file")"
  if [ -n "$reason" ]; then
    complain "cannot read $file: $reason"
    exit 2
  fi
done
if [ -n "${QLT_URL:-}" ] && { [ -z "${QLT_USER:-}" ] || [ -z "${QLT_PASSWORD+set}" ]; }; then
  complain "QLT_URL needs QLT_USER and QLT_PASSWORD"
  exit 2
fi
if [ -n "${QLT_PORT:-}" ] && ! [[ "$QLT_PORT" =~ ^[0-9]+$ && "$QLT_PORT" -ge 1 && "$QLT_PORT" -le 65535 ]]; then
  complain "QLT_PORT=$QLT_PORT is not a port number"
  exit 2
fi

say "checking the packages (scripts/setup.sh installs what is missing)"
if ! "$root/scripts/setup.sh"; then
  complain "installing the missing packages failed (scripts/setup.sh)"
  exit 1
fi

say "building the library and qlt_host into $build"
mkdir -p "$build"
build_log="$build/build.log"
if ! { cmake -S "$source_tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORB_BUILD_TESTS=OFF \
         -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
       cmake --build "$build" -j "$(nproc)" --target QLTSignIn qlt_host; } >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  complain "the build failed (above, the end of its log; all of it in $build_log)"
  exit 1
fi

demo="$(mktemp -d "${TMPDIR:-/tmp}/qlt-run.XXXXXX")"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  if [ "${QLT_KEEP:-}" = "1" ]; then
    say "kept $demo:"
    say "  the library's log files below $demo/home/Library/Logs"
    say "  its store                    $demo/home/.local/share/Zorvan/VORB/nmb.db"
    say "  the stand-in's logs          $demo/server"
  else
    rm -rf "$demo"
  fi
}
trap cleanup EXIT

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 20000))
    if ! port_in_use "$port"; then echo "$port"; return 0; fi
  done
  return 1
}

# nginx on two loopback ports: the sign-in port asks for the demo user's Basic
# credentials and hands authorised requests to the second, which answers 200.
start_stand_in() {
  local server="$demo/server" sign_in backend
  mkdir -p "$server"
  QLT_USER="demo"
  QLT_PASSWORD="demo-password"
  printf '%s:%s\n' "$QLT_USER" "$(openssl passwd -apr1 "$QLT_PASSWORD")" >"$server/htpasswd"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    if [ -n "${QLT_PORT:-}" ]; then
      sign_in="$QLT_PORT"
      if port_in_use "$sign_in"; then
        complain "the stand-in QLT server cannot listen on QLT_PORT=$sign_in: the port is in use"
        return 1
      fi
    else
      sign_in="$(free_port)"
    fi
    backend="$(free_port)"
    if [ "$backend" = "$sign_in" ]; then continue; fi
    cat >"$server/nginx.conf" <<CONF
master_process off;
pid $server/nginx.pid;
error_log $server/error.log;
events { worker_connections 64; }
http {
  access_log $server/access.log;
  client_body_temp_path $server/client_body_temp;
  proxy_temp_path $server/proxy_temp;
  fastcgi_temp_path $server/fastcgi_temp;
  uwsgi_temp_path $server/uwsgi_temp;
  scgi_temp_path $server/scgi_temp;
  default_type text/plain;
  server {
    listen 127.0.0.1:$sign_in;
    location / {
      auth_basic "QLT";
      auth_basic_user_file $server/htpasswd;
      proxy_pass http://127.0.0.1:$backend;
    }
  }
  server {
    listen 127.0.0.1:$backend;
    location / { return 200 "authorized\n"; }
  }
}
CONF
    /usr/sbin/nginx -p "$server" -c "$server/nginx.conf" -e "$server/error.log" -g 'daemon off;' \
      2>>"$server/error.log" &
    nginx_pid=$!
    for _ in $(seq 100); do
      if port_in_use "$sign_in" && port_in_use "$backend"; then break; fi
      if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
      sleep 0.05
    done
    if kill -0 "$nginx_pid" 2>/dev/null && port_in_use "$sign_in"; then
      QLT_URL="http://127.0.0.1:$sign_in"
      say "stand-in QLT server at $QLT_URL (user $QLT_USER)"
      return 0
    fi
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  complain "the stand-in QLT server did not start; its error log:"
  cat "$server/error.log" >&2 || true
  return 1
}

if [ -z "${QLT_URL:-}" ]; then
  start_stand_in || exit 1
else
  say "QLT server at $QLT_URL (user $QLT_USER)"
fi
export QLT_URL QLT_USER QLT_PASSWORD

# What is played, for the phase line.
played=""
for file in "$@"; do
  name="$file"
  if [ "$file" = "-" ]; then name="standard input"; fi
  played="${played:+$played, then }${name#"$root/"}"
done

# The library's store, logs and keychain live in the temporary home; the
# machine's own session bus and keyring are never used, and nobody counts as
# the console user (whose home would get the log files).
mkdir -p "$demo/home" "$demo/runtime"
chmod 700 "$demo/runtime"
keyring_password="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
output="$demo/output"
keychain_failed=20
# Standard error passes through a filter of one harmless complaint of the
# private bus; the filter is waited for, so that nothing it prints comes
# after the verdict.
exec 4> >(grep -v "Failed to set fd limit" >&2)
filter_pid=$!
set +e
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
  HOME="$demo/home" XDG_RUNTIME_DIR="$demo/runtime" VORB_CONSOLE_USER="" \
  KEYRING_PASSWORD="$keyring_password" PLAYED="$played" KEYCHAIN_FAILED="$keychain_failed" \
  dbus-run-session -- bash -c '
    # The keychain lives exactly as long as the host program: a daemon of its
    # own would outlive the bus.
    printf "%s" "$KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets \
      >/dev/null &
    keyring=$!
    unset KEYRING_PASSWORD
    stop_keyring() { kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; }
    trap stop_keyring EXIT
    trap "exit 130" INT
    trap "exit 143" TERM
    # The daemon takes the Secret Service name on the bus a moment after it
    # has started.
    serving() {
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
    }
    for _ in $(seq 100); do
      if serving || ! kill -0 "$keyring" 2>/dev/null; then break; fi
      sleep 0.05
    done
    if ! serving; then
      echo "run.sh: the keychain did not start (nothing serves the Secret Service on the session bus)" >&2
      exit "$KEYCHAIN_FAILED"
    fi
    echo "run.sh: keychain started (gnome-keyring in a D-Bus session of its own)"
    echo "run.sh: playing $PLAYED"
    "$@"' qlt-run "$build/host/qlt_host" "$build/applet/libQLTSignIn.so" "$@" \
  2>&4 | tee "$output"
status=${PIPESTATUS[0]}
set -e
exec 4>&-
wait "$filter_pid" 2>/dev/null || true

# The verdict, from the status messages the library sent.
field() { sed -n "s|.*<$1>\\([^<]*\\)</$1>.*|\\1|p" <<<"$2"; }
glosses() { sed -n 's/.* => //p' <<<"$1"; }
authorised="$(grep '^sent Keyfold_QLTAuthorizeStatus ' "$output" | tail -n 1 || true)"
fetched="$(grep '^sent Keyfold_FetchUserCredentialStatus ' "$output" | tail -n 1 || true)"
case "$status" in
  0) ;;
  "$keychain_failed") exit 1 ;;
  1) complain "qlt_host could not load the library (above)"; exit 1 ;;
  2) complain "qlt_host refused its arguments (above)"; exit 1 ;;
  3) complain "a command could not be carried out (the error lines above)"; exit 1 ;;
  *) complain "qlt_host ended with status $status"; exit 1 ;;
esac
if [ -z "$authorised" ]; then
  say "played $played; it signed nobody in"
  exit 0
fi
user="$(field username "$authorised")"
if [ "$(field status "$authorised")" != "0" ] || [ "$(field authStatus "$authorised")" != "0" ]; then
  complain "not signed in as $user: $(glosses "$authorised")"
  exit 1
fi
if [ -n "$fetched" ] && { [ "$(field status "$fetched")" != "0" ] || [ "$(field authStatus "$fetched")" != "0" ]; }; then
  complain "signed in as $user, but not again with the stored credentials: $(glosses "$fetched")"
  exit 1
fi
if [ -n "$fetched" ]; then
  say "signed in as $user, and again with the credentials the keychain kept"
else
  say "signed in as $user"
fi
