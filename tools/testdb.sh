#!/usr/bin/env bash
# Private MariaDB server for a test or demo run; never the system service.
#   testdb.sh start DIR   -> data under DIR, writes DIR/server.info (port, socket, password; mode 0600)
#   testdb.sh stop DIR    -> stops the server started in DIR, waits until it is gone
set -euo pipefail
cmd=${1:?start|stop}
dir=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
# Only the caller may read what is made in DIR: server.info holds the password, and root@localhost
# has none on the socket, which sits in a folder of mode 0700.
umask 077
pidfile=$dir/mariadbd.pid
sockdir=$dir/sock
sockmark=$dir/sockdir # names a socket folder made under /tmp, for stop to remove
log=$dir/mariadbd.err

stop() {
  if [ -f "$sockmark" ]; then
    local old
    old=$(cat "$sockmark")
    case $old in /tmp/trondel-db.??????) [ -O "$old" ] && rm -rf "$old" ;; esac
    rm -f "$sockmark"
  fi
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile" 2>/dev/null || true)
  # only a server of ours: a stale pid file must not take some other process down
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = mariadbd ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile" "$dir/server.info"
}

case $cmd in
stop) stop ;;
start)
  stop
  rm -rf "$dir/data" "$dir/tmp" "$sockdir" "$dir/mariadbd.sock"
  # a socket path must fit in sun_path (108 bytes); deep build trees get a private folder under /tmp
  if [ $((${#sockdir} + 14)) -gt 100 ]; then
    sockdir=$(mktemp -d /tmp/trondel-db.XXXXXX)
    printf '%s\n' "$sockdir" >"$sockmark"
  fi
  mkdir -p "$sockdir"
  chmod 700 "$sockdir"
  sock=$sockdir/mariadbd.sock
  mkdir -p "$dir/tmp" # its own temporary files, out of reach of whatever cleans /tmp
  mariadb-install-db --no-defaults --user=root --datadir="$dir/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log" >&2; exit 1; }
  port=${TRONDEL_DB_PORT:-$((33060 + RANDOM % 2000))}
  for _ in $(seq 1 20); do
    : >"$log"
    mariadbd --no-defaults --user=root --datadir="$dir/data" --socket="$sock" --pid-file="$pidfile" \
      --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --skip-log-bin \
      --log-error="$log" --tmpdir="$dir/tmp" >/dev/null 2>&1 &
    spid=$!
    ok=0
    for _ in $(seq 1 300); do
      if grep -q "ready for connections" "$log"; then ok=1; break; fi
      kill -0 "$spid" 2>/dev/null || break
      sleep 0.1
    done
    [ $ok = 1 ] && break
    kill "$spid" 2>/dev/null || true
    wait "$spid" 2>/dev/null || true
    port=$((port + 1))
  done
  [ $ok = 1 ] || { echo "MariaDB did not start; see $log" >&2; tail -20 "$log" >&2; exit 1; }
  echo "$spid" >"$pidfile"
  # root over TCP, with the password the tests and the demo use
  pass=${TRONDEL_DB_PASSWORD:-trondel}
  quoted=${pass//\\/\\\\}
  quoted=${quoted//\'/\\\'}
  mariadb --no-defaults --socket="$sock" -uroot <<SQL
CREATE OR REPLACE USER 'root'@'127.0.0.1' IDENTIFIED BY '$quoted';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
SQL
  # mode 0600 even over a file an older run left readable
  rm -f "$dir/server.info"
  printf 'host=127.0.0.1\nport=%s\nsocket=%s\nuser=root\npassword=%s\n' "$port" "$sock" "$pass" >"$dir/server.info"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
