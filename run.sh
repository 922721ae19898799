#!/usr/bin/env bash
# Builds and starts TOLVERA. Installs the Debian packages it needs when missing.
# With no connection settings yet, it creates a private MariaDB server whose data
# lives in the user's data folder, the database RPA with the tax tables in force,
# and the settings that reach it. Options:
#   --sem-exemplos   on first run, leave out the sample organizations and workers
#   --banco-vazio    on first run, create the tables only: no tax tables, no samples
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

samples=1
tables=1
for arg in "$@"; do
  case "$arg" in
    --sem-exemplos) samples=0 ;;
    --banco-vazio) samples=0; tables=0 ;;
    *) echo "opção desconhecida: $arg" >&2; exit 2 ;;
  esac
done

scripts/deps.sh build run

build=${TOLVERA_BUILD_DIR:-$top/build-release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOLVERA_BUILD_TESTS=OFF -DTOLVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

config_home=${XDG_CONFIG_HOME:-$HOME/.config}
settings=${TOLVERA_SETTINGS:-$config_home/QUINTARO/TOLVERA.ini}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
private="$data_home/tolvera"
datadir="$private/mysql"

settings_present() {
  [[ -f "$settings" ]] && grep -q '^\[DB\]' "$settings" && grep -qE '^(Host|Port|Database|User|Password)=' "$settings"
}

start_private() {
  local port
  port=$(cat "$private/port")
  # Table names resolve without regard to case, as scripts made elsewhere expect.
  scripts/dbserver.sh start "$datadir" "$port" --lower-case-table-names=1
}

if ! settings_present; then
  mkdir -p "$private"
  chmod 700 "$private"
  if [[ ! -f "$private/port" ]]; then
    port=""
    for p in 33061 $(seq 33062 33099); do
      if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
    done
    [[ -n "$port" ]] || { echo "nenhuma porta livre entre 33061 e 33099" >&2; exit 1; }
    echo "$port" >"$private/port"
  fi
  start_private
  port=$(cat "$private/port")
  sock="$datadir/mysql.sock"
  sql() { mariadb --no-defaults --socket="$sock" -uroot "$@"; }
  if ! sql -N -e "SHOW DATABASES LIKE 'rpa'" | grep -qi '^rpa$'; then
    echo "Criando o banco de dados RPA..."
    sql -e "CREATE DATABASE RPA CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
    sql RPA <sql/schema.sql
    if [[ $tables -eq 1 ]]; then sql RPA <sql/firstrun.sql; fi
    if [[ $samples -eq 1 ]]; then sql RPA <sql/samples.sql; fi
  fi
  # The program's own account, with a password made here and kept only in the
  # settings file (readable by the user alone).
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  sql <<SQL
CREATE USER IF NOT EXISTS 'tolvera'@'127.0.0.1' IDENTIFIED BY '$password';
ALTER USER 'tolvera'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'tolvera'@'127.0.0.1' WITH GRANT OPTION;
SQL
  mkdir -p "$(dirname "$settings")"
  umask 077
  cat >"$settings" <<INI
[DB]
Host=127.0.0.1
Port=$port
Database=RPA
User=tolvera
Password=$password
INI
  chmod 600 "$settings"
elif [[ -f "$private/port" && -d "$datadir/mysql" ]]; then
  start_private
fi

export TOLVERA_SETTINGS="$settings"
status=0
"$build/src/tolvera" || status=$?

# The private server stops with the last copy of the program that used it.
if [[ -d "$datadir/mysql" ]] && ! pgrep -f "$build/src/tolvera" >/dev/null; then
  scripts/dbserver.sh stop "$datadir" || true
fi
exit $status
