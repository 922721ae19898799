#!/usr/bin/env bash
# Builds everything and runs every test against a throw-away MariaDB server.
# Installs the Debian packages it needs when they are missing. Exit code: 0 when all pass.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

scripts/deps.sh build run test

build=${TOLVERA_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVERA_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

tmp=$(mktemp -d /tmp/tolvera-test.XXXXXX)
datadir="$tmp/db"
cleanup() {
  "$top/scripts/dbserver.sh" stop "$datadir" || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free port on the loopback: nothing answers on it yet.
port=""
for _ in $(seq 1 50); do
  p=$(( 20000 + RANDOM % 20000 ))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[[ -n "$port" ]] || { echo "sem porta livre para o servidor de teste" >&2; exit 1; }

# Table names stay case-sensitive (the Linux default), so a statement that
# names a table with the wrong case fails here.
scripts/dbserver.sh start "$datadir" "$port"
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
# The fixture makes a database per test, so this account may do anything; the
# private server of run.sh gives its account far less (sql/private-accounts.sql).
mariadb --no-defaults --socket="$datadir/mysql.sock" -u"$(id -un)" <<SQL
CREATE USER 'tolvera'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'tolvera'@'127.0.0.1' WITH GRANT OPTION;
SQL

export TOLVERA_TEST_HOST=127.0.0.1 TOLVERA_TEST_PORT=$port TOLVERA_TEST_USER=tolvera
export TOLVERA_TEST_PASSWORD=$password TOLVERA_TEST_SOCKET=$datadir/mysql.sock
export TOLVERA_TEST_DATADIR=$datadir
export TOLVERA_SETTINGS="$tmp/settings.ini"
# The windows' statements give up after 2 s; a busy build machine can take longer
# over a fixture's setup. The tests of the short wait use settings files of their own.
printf '[DB]\nStatementTimeout=30\n' > "$TOLVERA_SETTINGS"

status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" || status=$?
if [[ $status -ne 0 ]]; then
  # A server that went away mid-run fails many tests at once; its log says why.
  if ! scripts/dbserver.sh running "$datadir"; then echo "O servidor de teste não está mais rodando." >&2; fi
  echo "--- fim do registro de erros do servidor de teste ($datadir/error.log) ---" >&2
  tail -n 40 "$datadir/error.log" >&2 || true
fi
exit $status
