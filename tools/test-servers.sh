#!/usr/bin/env bash
# Private PostgreSQL and Firebird servers for the tests, on free loopback ports.
# Source this file, then: test_servers_start; ...; test_servers_stop.
# Exports JOV_TEST_PG_* and JOV_TEST_FB_* for the tests.

_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

_wait_port() {
  local port=$1 i
  for i in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

pg_start() {
  JOV_PG_DIR=$(mktemp -d /tmp/jovpg.XXXXXX)
  chown postgres:postgres "$JOV_PG_DIR"
  local bin; bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  local port; port=$(_free_port)
  (cd /tmp && runuser -u postgres -- "$bin/initdb" -D "$JOV_PG_DIR/data" -U postgres -A trust -E UTF8 \
      --locale=C.UTF-8 --no-sync >"$JOV_PG_DIR/initdb.log" 2>&1)
  (cd /tmp && runuser -u postgres -- "$bin/pg_ctl" -D "$JOV_PG_DIR/data" -l "$JOV_PG_DIR/server.log" -w \
      -o "-p $port -k $JOV_PG_DIR -c listen_addresses=127.0.0.1 -c fsync=${JOV_PG_FSYNC:-off}" start >/dev/null)
  JOV_PG_BIN=$bin
  export JOV_TEST_PG_HOST=127.0.0.1 JOV_TEST_PG_PORT=$port JOV_TEST_PG_USER=postgres JOV_TEST_PG_PASSWORD=
  export JOV_TEST_PG_DB=postgres
  echo "PostgreSQL on 127.0.0.1:$port"
}

pg_stop() {
  [ -n "${JOV_PG_DIR:-}" ] || return 0
  (cd /tmp && runuser -u postgres -- "$JOV_PG_BIN/pg_ctl" -D "$JOV_PG_DIR/data" -m fast -w stop >/dev/null 2>&1) || true
  rm -rf "$JOV_PG_DIR"
  JOV_PG_DIR=
}

fb_start() {
  local sys=/usr/lib/x86_64-linux-gnu/firebird/3.0
  [ -d "$sys" ] || sys=$(dirname "$(dirname "$(readlink -f /usr/sbin/firebird)")")
  JOV_FB_DIR=$(mktemp -d /tmp/jovfb.XXXXXX)
  local d=$JOV_FB_DIR port; port=$(_free_port)
  for f in plugins UDF lib firebird.msg plugins.conf; do
    [ -e "$sys/$f" ] && ln -s "$sys/$f" "$d/$f"
  done
  [ -e "$d/firebird.msg" ] || ln -s /usr/share/firebird/3.0/firebird.msg "$d/firebird.msg" 2>/dev/null || true
  mkdir -p "$d/intl" "$d/lock" "$d/data"
  cp "$sys/intl/libfbintl.so" "$d/intl/" 2>/dev/null || cp /usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so "$d/intl/"
  cp /etc/firebird/3.0/fbintl.conf "$d/intl/" 2>/dev/null || true
  [ -f "$sys/intl/fbintl.conf" ] && cp "$sys/intl/fbintl.conf" "$d/intl/"
  cat >"$d/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $d/security3.fdb
ServerMode = Super
CONF
  cp /etc/firebird/3.0/databases.conf "$d/databases.conf" 2>/dev/null || touch "$d/databases.conf"
  export FIREBIRD=$d FIREBIRD_LOCK=$d/lock
  JOV_FB_PASSWORD=masterkey
  echo "create database '$d/security3.fdb'; commit; input /usr/share/firebird/3.0/security.sql; commit;" \
    | isql-fb -q >"$d/security.log" 2>&1 || true
  echo "create user SYSDBA password '$JOV_FB_PASSWORD'; commit;" \
    | isql-fb -q -user SYSDBA "$d/security3.fdb" >>"$d/security.log" 2>&1
  chmod -R a+rwX "$d"
  /usr/sbin/firebird >"$d/server.log" 2>&1 &
  JOV_FB_PID=$!
  _wait_port "$port" || { echo "Firebird did not start"; cat "$d/server.log" "$d/security.log"; return 1; }
  unset FIREBIRD
  export FIREBIRD_LOCK=$d/lock
  export JOV_TEST_FB_HOST=127.0.0.1 JOV_TEST_FB_PORT=$port JOV_TEST_FB_USER=SYSDBA JOV_TEST_FB_PASSWORD=$JOV_FB_PASSWORD
  export JOV_TEST_FB_DIR=$d/data
  echo "Firebird on 127.0.0.1:$port"
}

fb_stop() {
  [ -n "${JOV_FB_PID:-}" ] || return 0
  kill "$JOV_FB_PID" 2>/dev/null || true
  # The server sometimes ignores SIGTERM after the tests: the test command must still end.
  local i
  for i in $(seq 1 50); do
    grep -qs '^State:[[:space:]]*[^Z]' "/proc/$JOV_FB_PID/status" || break  # ended (or zombie)
    sleep 0.2
  done
  kill -9 "$JOV_FB_PID" 2>/dev/null || true
  wait "$JOV_FB_PID" 2>/dev/null || true
  rm -rf "$JOV_FB_DIR"
  JOV_FB_PID=
}

test_servers_start() { pg_start; fb_start; }
test_servers_stop() { fb_stop; pg_stop; }
