#!/usr/bin/env bash
# The main job: a real sign-in through the library's exported entry points.
#
# Installs what is missing, builds the library and the host program
# (optimised, into build/run), starts a stand-in QLT server (nginx asking for
# Basic credentials of a demo user, on a free loopback port, in a temporary
# folder) and a private keychain (gnome-keyring in a D-Bus session of its own),
# and plays host/examples/session.txt with qlt_host: open a session, authorise,
# fetch, sign out, close. Every message and reply is printed; everything
# started is stopped again and the temporary folder removed.
#
# With QLT_URL, QLT_USER and QLT_PASSWORD set, the same command file goes to
# that server instead (no stand-in is started). Arguments replace the command
# file ("-" reads commands from standard input). See host/README.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/run"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORB_BUILD_TESTS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target QLTSignIn qlt_host >/dev/null

files=()
if [ $# -eq 0 ]; then set -- "$root/host/examples/session.txt"; fi
for argument in "$@"; do
  if [ "$argument" = "-" ]; then continue; fi
  files+=("$argument")
done

demo="$(mktemp -d "${TMPDIR:-/tmp}/qlt-run.XXXXXX")"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$demo"
}
trap cleanup EXIT

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# nginx on two loopback ports: the sign-in port asks for the demo user's Basic
# credentials and hands authorised requests to the second, which answers 200.
start_stand_in() {
  local server="$demo/server" sign_in backend try
  mkdir -p "$server"
  QLT_USER="demo"
  QLT_PASSWORD="demo-password"
  printf '%s:%s\n' "$QLT_USER" "$(openssl passwd -apr1 "$QLT_PASSWORD")" >"$server/htpasswd"
  for try in 1 2 3 4 5 6 7 8 9 10; do
    sign_in=$((20000 + RANDOM % 20000))
    backend=$((sign_in + 1))
    if port_in_use "$sign_in" || port_in_use "$backend"; then continue; fi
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
      echo "# stand-in QLT server at $QLT_URL (user $QLT_USER)"
      return 0
    fi
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  echo "run.sh: the stand-in QLT server did not start:" >&2
  cat "$server/error.log" >&2 || true
  return 1
}

if [ -z "${QLT_URL:-}" ]; then
  start_stand_in
elif [ -z "${QLT_USER:-}" ] || [ -z "${QLT_PASSWORD+set}" ]; then
  echo "run.sh: QLT_URL needs QLT_USER and QLT_PASSWORD" >&2
  exit 2
fi
export QLT_URL QLT_USER QLT_PASSWORD

# The library's store, logs and keychain live in the temporary home; the
# machine's own session bus and keyring are never used.
mkdir -p "$demo/home" "$demo/runtime"
chmod 700 "$demo/runtime"
keyring_password="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
  HOME="$demo/home" XDG_RUNTIME_DIR="$demo/runtime" KEYRING_PASSWORD="$keyring_password" \
  dbus-run-session -- bash -c '
    printf "%s" "$KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets \
      --daemonize >/dev/null
    unset KEYRING_PASSWORD
    exec "$@"' qlt-run "$build/host/qlt_host" "$build/applet/libQLTSignIn.so" "${files[@]}" \
  2> >(grep -v "Failed to set fd limit" >&2) || status=$?
exit "$status"
