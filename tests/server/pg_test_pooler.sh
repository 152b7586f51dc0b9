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
action=$1
dir=$2
shift 2

as_pooler() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case $action in
  start)
    mode=$1
    server_port=$2
    shift 2
    command -v pgbouncer >/dev/null || [ -x /usr/sbin/pgbouncer ] ||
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
pidfile = $dir/pid
EOF
      [ "$(id -u)" -ne 0 ] || chown -R postgres: "$dir"
      rm -f "$dir/pid"
      if as_pooler /usr/sbin/pgbouncer -q -d "$dir/pgbouncer.ini" 2>>"$dir/start.log"; then
        # Up once it listens; a port taken ends it at once.
        for wait in $(seq 50); do
          grep -q "listening on 127.0.0.1:$port" "$dir/log" 2>/dev/null && {
            echo "$port" >"$dir/port"
            exit 0
          }
          [ -s "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
          sleep 0.1
        done
      fi
      [ -s "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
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
        # Gone, or a zombie that its new parent has yet to reap.
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
        [ -n "$state" ] && [ "$state" != Z ] || break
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
