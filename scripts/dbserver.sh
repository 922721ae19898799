#!/usr/bin/env bash
# A MariaDB server of our own, kept in one folder and never touching another
# server's data.
#   dbserver.sh start <datadir> <port> [extra mariadbd options...]
#   dbserver.sh stop  <datadir>
#   dbserver.sh running <datadir>
# The socket is <datadir>/mysql.sock. root, and the system user who runs the
# server, log in through that socket alone, as the system user of that name
# (unix_socket): no password, and no way in over TCP.
set -euo pipefail

cmd=${1:?command}; datadir=${2:?datadir}
sock="$datadir/mysql.sock"
# Temporary tables in a folder of this server's own, not the shared /tmp, where
# another server (or a crashed one's leftovers) may hold the same file names.
# Beside the data, not in it: a folder in the data would read as a database.
tmpdir="${datadir%/}-tmp"
pidfile="$datadir/mariadbd.pid"
me=$(id -un)

running() {
  [[ -f "$pidfile" ]] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

case "$cmd" in
  start)
    port=${3:?port}; shift 3
    if running; then
      # Up and answering: nothing to do. Still there but silent: it is shutting
      # down (a program that just closed stopped it); let it finish, then start.
      if mariadb-admin --no-defaults --socket="$sock" -u"$me" ping >/dev/null 2>&1; then exit 0; fi
      for _ in $(seq 1 300); do running || break; sleep 0.1; done
    fi
    if [[ ! -d "$datadir/mysql" ]]; then
      mkdir -p "$datadir"
      mkdir -p "$tmpdir"
      mariadb-install-db --no-defaults --user="$me" --datadir="$datadir" --tmpdir="$tmpdir" \
        --auth-root-authentication-method=socket --skip-test-db "$@" >"$datadir/install.log" 2>&1 \
        || { cat "$datadir/install.log" >&2; exit 1; }
    fi
    mkdir -p "$tmpdir"
    mariadbd --no-defaults --user="$me" --datadir="$datadir" --tmpdir="$tmpdir" --socket="$sock" \
      --pid-file="$pidfile" --bind-address=127.0.0.1 --port="$port" \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
      --log-error="$datadir/error.log" "$@" >/dev/null 2>&1 &
    for _ in $(seq 1 150); do
      if mariadb-admin --no-defaults --socket="$sock" -u"$me" ping >/dev/null 2>&1; then exit 0; fi
      if ! kill -0 $! 2>/dev/null; then break; fi
      sleep 0.1
    done
    echo "O servidor MariaDB não iniciou; veja $datadir/error.log" >&2
    tail -n 20 "$datadir/error.log" >&2 || true
    exit 1
    ;;
  stop)
    if running; then
      pid=$(cat "$pidfile")
      kill "$pid"
      for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    ;;
  running)
    running
    ;;
  *) echo "dbserver.sh: unknown command $cmd" >&2; exit 2 ;;
esac
