#!/usr/bin/env bash
# A throwaway connection pooler (Debian's pgbouncer) in front of a test
# server: its own configuration, user list and log in DIR, on 127.0.0.1 at
# a free port, run as the unprivileged postgres user when the tests run as
# root (the pooler refuses root). Every database name is passed through to
# the server.
#   pg_test_pooler.sh start DIR MODE SERVER_PORT USER...   MODE: session or
#                                                          transaction;
#                                                          DIR/port holds
#                                                          the pooler's port
#   pg_test_pooler.sh stop DIR                             stopped and removed
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/no_inherited_fds.sh"
action=$1
dir=$2
shift 2

# Runs the pooler itself, with no fork in between, so that its process id
# is known at once (a pooler that forks itself away writes its id later).
as_pooler() {
  if [ "$(id -u)" -eq 0 ]; then
    exec setpriv --reuid=postgres --regid=postgres --init-groups -- "$@"
  else
    exec "$@"
  fi
}

# Running, and not a zombie that its parent has yet to reap.
alive() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}

case $action in
  start)
    mode=$1
    server_port=$2
    shift 2
    [ -x /usr/sbin/pgbouncer ] ||
      { echo "no pooler installed (apt-get install pgbouncer)" >&2; exit 1; }
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 0755 "$dir"
    # The users it lets in, each without a password (trust).
    for user in "$@"; do printf '"%s" ""\n' "$user"; done >"$dir/users.txt"
    for try in 1 2 3 4 5 6 7 8; do
      port=$((20000 + RANDOM % 30000))
      # A small pool, so that transaction mode lends one server connection
      # to client after client.
      cat >"$dir/pgbouncer.ini" <<EOF
[databases]
* = host=127.0.0.1 port=$server_port
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = trust
auth_file = $dir/users.txt
pool_mode = $mode
default_pool_size = 2
max_client_conn = 200
logfile = $dir/log
EOF
      [ "$(id -u)" -ne 0 ] || chown -R postgres: "$dir"
      (as_pooler /usr/sbin/pgbouncer -q "$dir/pgbouncer.ini") </dev/null >>"$dir/start.log" 2>&1 &
      pid=$!
      echo "$pid" >"$dir/pid"
      # Up once it listens; a port taken ends it at once.
      for wait in $(seq 100); do
        if grep -q "listening on 127.0.0.1:$port" "$dir/log" 2>/dev/null; then
          echo "$port" >"$dir/port"
          exit 0
        fi
        alive "$pid" || break
        sleep 0.05
      done
      kill -9 "$pid" 2>/dev/null || true
    done
    echo "the test pooler did not start; its log:" >&2
    cat "$dir/log" "$dir/start.log" >&2 || true
    exit 1
    ;;
  stop)
    if [ -s "$dir/pid" ]; then
      pid=$(cat "$dir/pid")
      kill "$pid" 2>/dev/null || true
      for wait in $(seq 100); do
        alive "$pid" || break
        sleep 0.02
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start DIR MODE SERVER_PORT USER... | stop DIR" >&2
    exit 2
    ;;
esac
