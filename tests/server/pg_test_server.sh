#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests, from Debian's postgresql
# package: a cluster of its own in DIR, on a unix socket in DIR and on
# 127.0.0.1 at a free port, run as the unprivileged postgres user when the
# tests run as root (the server refuses root).
#   pg_test_server.sh start DIR [SETTING=VALUE...]   made anew; DIR/uri holds
#                                                    the catalogue URI;
#                                                    trust=CIDR lets clients
#                                                    of CIDR in as well
#   pg_test_server.sh start-tls DIR [SETTING=VALUE...]
#       the same, serving TLS with a certificate for the host name
#       catalogue.test from a CA made for it (DIR/tls/ca.crt; another CA's
#       certificate beside it, DIR/tls/other-ca.crt), and asking every role
#       but postgres for its password on 127.0.0.1
#   pg_test_server.sh standby DIR PRIMARY_DIR [SETTING=VALUE...]
#                                                    a streaming standby of
#                                                    the server in PRIMARY_DIR,
#                                                    named "standby" to it
#   pg_test_server.sh promote DIR                    the standby made primary
#   pg_test_server.sh stop DIR                       stopped and removed
#   pg_test_server.sh crash DIR                      stopped as by a crash
#   pg_test_server.sh restart DIR                    started again, same data
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/no_inherited_fds.sh"
action=$1
dir=$2
shift 2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/pg_ctl" ] || { echo "no PostgreSQL server installed (apt-get install postgresql)" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

server_start() {
  local port options
  port=$(cat "$dir/port")
  options="-k $dir -p $port -c listen_addresses=127.0.0.1 $(cat "$dir/settings")"
  as_server "$bindir/pg_ctl" -D "$dir/data" -w -t 30 -l "$dir/log" -o "$options" start >/dev/null
}

# A CA of the test's own, a certificate from it for catalogue.test, and
# another CA that signed nothing here.
make_certificates() {
  local tls=$dir/tls
  mkdir -p "$tls"
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${key[@]}" -keyout "$tls/ca.key" -out "$tls/ca.crt" \
    -days 2 -subj "/CN=catalogue test CA" 2>/dev/null
  openssl req -x509 "${key[@]}" -keyout "$tls/other-ca.key" -out "$tls/other-ca.crt" \
    -days 2 -subj "/CN=catalogue test CA" 2>/dev/null
  openssl req "${key[@]}" -keyout "$tls/server.key" -out "$tls/server.csr" \
    -subj "/CN=catalogue.test" 2>/dev/null
  printf 'subjectAltName=DNS:catalogue.test\n' >"$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
    -CAcreateserial -days 2 -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
  chmod 0755 "$tls"
  chmod 0600 "$tls"/*.key
  [ "$(id -u)" -ne 0 ] || chown -R postgres: "$tls"
  cat >"$dir/data/pg_hba.conf" <<HBA
local all all trust
host all postgres 127.0.0.1/32 trust
host all all 127.0.0.1/32 scram-sha-256
HBA
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir/data/pg_hba.conf"
}

new_dir() {
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 0755 "$dir"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir"
}

# The settings of the command line, kept for a restart; trust=CIDR goes
# into the access rules instead.
keep_settings() {
  local settings="" s
  for s in "$@"; do
    case $s in
      trust=*) echo "host all all ${s#trust=} trust" >>"$dir/data/pg_hba.conf" ;;
      *) settings+=" -c $s" ;;
    esac
  done
  printf '%s\n' "$settings" >"$dir/settings"
}

# A free port: tried at random until the server starts on one.
start_at_free_port() {
  for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    echo "$port" >"$dir/port"
    if server_start 2>/dev/null; then
      echo "postgresql://postgres@127.0.0.1:$port/postgres" >"$dir/uri"
      echo "postgresql:///postgres?host=$dir&port=$port&user=postgres" >"$dir/socket_uri"
      exit 0
    fi
  done
  echo "the test server did not start; its log:" >&2
  cat "$dir/log" >&2 || true
  exit 1
}

case $action in
  start|start-tls)
    new_dir
    as_server "$bindir/initdb" -D "$dir/data" -A trust -U postgres --no-sync \
      -E UTF8 --locale=C >"$dir/initdb.log" 2>&1
    if [ "$action" = start-tls ]; then
      make_certificates
      set -- ssl=on "ssl_cert_file=$dir/tls/server.crt" \
        "ssl_key_file=$dir/tls/server.key" "$@"
    fi
    keep_settings "$@"
    start_at_free_port
    ;;
  standby)
    primary=$1
    shift
    new_dir
    as_server "$bindir/pg_basebackup" -h "$primary" -p "$(cat "$primary/port")" \
      -U postgres -D "$dir/data" -X stream --no-sync >"$dir/basebackup.log" 2>&1
    as_server touch "$dir/data/standby.signal"
    echo "primary_conninfo = 'host=$primary port=$(cat "$primary/port") user=postgres application_name=standby'" |
      as_server tee -a "$dir/data/postgresql.auto.conf" >/dev/null
    keep_settings "$@"
    start_at_free_port
    ;;
  promote)
    as_server "$bindir/pg_ctl" -D "$dir/data" -w -t 30 promote >/dev/null
    ;;
  stop)
    [ -d "$dir/data" ] && as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  crash)
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
    ;;
  restart)
    server_start
    ;;
  *)
    echo "usage: $0 start|start-tls|standby|promote|stop|crash|restart DIR" >&2
    exit 2
    ;;
esac
