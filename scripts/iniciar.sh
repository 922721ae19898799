#!/usr/bin/env bash
# Starts TOLVERA, from a checkout (run.sh) or as installed (/usr/bin/tolvera).
# With no connection settings yet, it creates a private MariaDB server whose data
# lives in the user's data folder, the database RPA with the tax tables in force,
# and the settings that reach it; it stops that server when the last copy of the
# program ends. Its own options, for the first start:
#   --sem-exemplos   leave out the sample organizations and workers
#   --banco-vazio    create the tables only: no tax tables, no samples
#   --recriar        move the current settings aside and start as on a first run
#                    (data already in the private server is kept; the other
#                    sections of the settings are carried over)
# and for an office with several machines (escritorio.sh):
#   --servidor-escritorio [--endereco A.B.C.D]   this machine's private server
#                    becomes the office's server, over TLS, started with the machine
#   --nova-estacao NOME, --remover-estacao NOME   a station's account on it
#   --estacao ARQUIVO   (the program's own command) joins a station to it
# Every other argument goes to the program (its commands need the server too).
set -euo pipefail

# Beside this script: dbserver.sh, and the program once installed. The SQL scripts
# are in sql/ of the checkout or in share/tolvera/sql of the installation.
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
program=${TOLVERA_PROGRAM:-$here/tolvera}
if [[ -f "$here/../sql/schema.sql" ]]; then
  sqldir=$(readlink -f "$here/../sql")
else
  sqldir=$(readlink -f "$here/../../share/tolvera/sql")
fi
# mariadbd lives in sbin, which a user's PATH often leaves out.
PATH=$PATH:/usr/sbin:/sbin

# Started from a desktop menu nobody reads standard error: the program shows the
# message in a window too.
fail() {
  echo "$1" >&2
  # A server started here holds the start's lock too (it inherits the descriptor).
  { flock -u 9; } 2>/dev/null || true
  if [[ ! -t 2 && -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$program" ]]; then
    "$program" --erro-de-inicio "$1" >/dev/null 2>&1 || true
  fi
  exit 1
}

samples=1
tables=1
recreate=0
office_command=""  # servidor, nova, remover, ligar (the service's start)
office_value=""
office_address_wanted=""
joins_office=0     # --estacao: the program joins this machine to the office's server
args=()
# The value of an option that takes one, or a message.
value_of() { [[ $# -ge 2 && -n "$2" && "$2" != --* ]] || fail "Falta o valor de $1. Veja tolvera --help."; }
while [[ $# -gt 0 ]]; do
  arg=$1; shift
  case "$arg" in
    --sem-exemplos) samples=0 ;;
    --banco-vazio) samples=0; tables=0 ;;
    --recriar) recreate=1 ;;
    --servidor-escritorio) office_command=servidor ;;
    --endereco) value_of "$arg" "$@"; office_address_wanted=$1; shift ;;
    --nova-estacao) value_of "$arg" "$@"; office_command=nova; office_value=$1; shift ;;
    --remover-estacao) value_of "$arg" "$@"; office_command=remover; office_value=$1; shift ;;
    --ligar-servidor-escritorio) office_command=ligar ;;
    --estacao|--estacao=*) joins_office=1; args+=("$arg") ;;
    --help|-h|-\?)
      "$program" --help
      cat <<TXT

No primeiro início (sem configuração de conexão), o programa cria um servidor
MariaDB particular na pasta de dados do usuário e o banco RPA. Opções desse início:
  --sem-exemplos   sem os cadastros de exemplo
  --banco-vazio    só as tabelas: sem tabelas de impostos nem exemplos
  --recriar        guarda a configuração atual ao lado e começa como na primeira vez
                   (pede confirmação num terminal; recusa com o programa aberto)

Vários computadores no escritório (um guarda os dados, os outros são estações):
  --servidor-escritorio [--endereco A.B.C.D]
                   no computador dos dados: o servidor particular passa a atender
                   a rede do escritório, só com TLS, e liga junto com o computador
  --nova-estacao NOME
                   nesse computador: cria a conta da estação e o arquivo
                   NOME.tolvera-estacao (leve-o à estação)
  --remover-estacao NOME
                   nesse computador: a conta da estação deixa de entrar
TXT
      exit 0 ;;
    *) args+=("$arg") ;;
  esac
done
[[ -n "$office_address_wanted" && "$office_command" != servidor ]] \
  && fail "--endereco só vale com --servidor-escritorio."
[[ -x "$program" ]] || fail "O programa não foi encontrado em $program."
[[ -f "$sqldir/schema.sql" ]] || fail "Os scripts SQL do TOLVERA não foram encontrados em $sqldir."

config_home=${XDG_CONFIG_HOME:-$HOME/.config}
settings=${TOLVERA_SETTINGS:-$config_home/QUINTARO/TOLVERA.ini}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
private="$data_home/tolvera"
datadir="$private/mysql"
files="$private/arquivos" # the only folder the server may read or write files in
sock="$datadir/mysql.sock"
me=$(id -un)

trap 'fail "Não foi possível preparar o servidor de banco de dados particular do TOLVERA (falhou: $BASH_COMMAND). Veja $datadir/error.log."' ERR

mkdir -p "$private"
chmod 700 "$private"
# shellcheck source=escritorio.sh
. "$here/escritorio.sh"
# Held while the private server is made, started, tightened or stopped, so that a
# second copy waits instead of doing the same work at the same time.
exec 9>"$private/.run.lock"
flock 9

# The value of Name in section [Section] of the settings file, as the program reads it.
setting() {
  [[ -f "$settings" ]] || return 0
  awk -v sec="$(tr '[:upper:]' '[:lower:]' <<<"$1")" -v want="$(tr '[:upper:]' '[:lower:]' <<<"$2")" '
    { sub(/\r$/, "") }
    /^[ \t]*\[.*\][ \t]*$/ { s = tolower($0); gsub(/^[ \t]*\[[ \t]*|[ \t]*\][ \t]*$/, "", s); next }
    s == sec && index($0, "=") > 1 && $0 !~ /^[ \t]*[;#]/ {
      k = tolower(substr($0, 1, index($0, "=") - 1)); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (k == want) v = substr($0, index($0, "=") + 1)
    }
    END { printf "%s", v }' "$settings"
}

settings_present() {
  [[ -f "$settings" ]] && [[ -n "$(setting DB Host)$(setting DB Port)$(setting DB Database)$(setting DB User)$(setting DB Password)" ]]
}

# The settings reach the private server of this user (made by this script): not
# once they point at another machine (a station of the office's server).
uses_private() {
  local host
  host=$(setting DB Host)
  [[ "$host" == 127.0.0.1 || "$host" == localhost ]] || return 1
  [[ "$(setting ServidorPrivado Pasta)" == "$private" ]] && return 0
  # Made before the settings said so.
  [[ "$host" == 127.0.0.1 && "$(setting DB User)" == tolvera ]]
}

start_private() {
  mkdir -p "$files"
  chmod 700 "$files"
  local extra=()
  if office_active; then
    "$here/dbserver.sh" running "$datadir" || office_check_address
    mapfile -t extra < <(office_options)
  fi
  # Table names resolve without regard to case, as scripts made elsewhere expect.
  "$here/dbserver.sh" start "$datadir" "$(cat "$private/port")" --lower-case-table-names=1 \
    --secure-file-priv="$files" ${extra[@]+"${extra[@]}"}
}

# An administrator's session over the socket: the system user, or root on a server
# made before root was limited to the socket.
admin_user=""
sql() {
  if [[ -z "$admin_user" ]]; then
    for u in "$me" root; do
      if mariadb --no-defaults --socket="$sock" -u"$u" -e 'SELECT 1' >/dev/null 2>&1; then admin_user=$u; break; fi
    done
    [[ -n "$admin_user" ]] || fail "Não foi possível entrar como administrador no servidor particular ($sock)."
  fi
  mariadb --no-defaults --socket="$sock" -u"$admin_user" "$@"
}

sql_text() { local s=${1//\\/\\\\}; printf "'%s'" "${s//\'/\'\'}"; }

# The accounts as private-accounts.sql sets them; the password only when given.
lock_down() {
  local password=${1:-}
  { printf 'SET @admin = %s, @banco = %s, @senha = %s;\n' "$(sql_text "$me")" "'RPA'" \
      "$([[ -n "$password" ]] && sql_text "$password" || echo NULL)"
    cat "$sqldir/private-accounts.sql"; } | sql
}

# Stations join through the program alone: no private server on their side.
if [[ $joins_office -eq 1 ]]; then
  [[ -z "$office_command" && $recreate -eq 0 ]] || fail "--estacao não se combina com outras opções do início."
  copies_running && fail "O TOLVERA está aberto: feche-o antes de ligar este computador ao servidor do escritório."
  flock -u 9
  exec 9>&-
  export TOLVERA_SETTINGS="$settings"
  exec "$program" "${args[@]}"
fi
if [[ -n "$office_command" ]]; then
  [[ ${#args[@]} -eq 0 ]] || fail "As opções do servidor do escritório não se combinam com comandos do programa."
  if [[ "$office_command" != servidor ]] && ! office_active; then
    fail "Este computador ainda não é o servidor do escritório: rode antes  tolvera --servidor-escritorio"
  fi
  if settings_present && ! uses_private; then
    fail "As configurações ($settings) apontam para outro servidor ($(setting DB Host)): o servidor do escritório é o computador que guarda os dados, com o servidor particular do TOLVERA."
  fi
  if [[ "$office_command" == servidor ]] && copies_running; then
    fail "O TOLVERA está aberto neste computador: feche-o antes de fazer dele o servidor do escritório."
  fi
fi

if [[ $recreate -eq 1 && -f "$settings" ]]; then
  copies_running && fail "O TOLVERA está aberto: feche todas as cópias do programa antes de usar --recriar."
  [[ -t 0 ]] || fail "tolvera --recriar pede confirmação: rode-o num terminal."
  echo "--recriar guarda as configurações atuais ($settings) ao lado e faz uma nova conexão com"
  echo "o servidor particular, com uma nova senha. Os dados do servidor particular ficam."
  read -r -p "Continuar? [s/N] " answer || answer=""
  [[ "$answer" =~ ^[sS] ]] || { echo "Nada foi mudado."; exit 1; }
  aside="$settings.antigo-$(date +%Y%m%d-%H%M%S)"
  mv "$settings" "$aside"
  echo "Configurações anteriores guardadas em $aside"
fi

private_in_use=0
if ! settings_present; then
  if [[ ! -f "$private/port" ]]; then
    port=""
    for p in 33061 $(seq 33062 33099); do
      if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
    done
    [[ -n "$port" ]] || fail "Nenhuma porta livre entre 33061 e 33099 para o servidor particular do TOLVERA."
    echo "$port" >"$private/port"
  fi
  start_private
  private_in_use=1
  port=$(cat "$private/port")
  if ! sql -N -e "SHOW DATABASES LIKE 'rpa'" | grep -qi '^rpa$'; then
    echo "Criando o banco de dados RPA..."
    sql -e "CREATE DATABASE RPA CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
    sql RPA <"$sqldir/schema.sql"
    if [[ $tables -eq 1 ]]; then sql RPA <"$sqldir/firstrun.sql"; fi
    if [[ $samples -eq 1 ]]; then sql RPA <"$sqldir/samples.sql"; fi
  fi
  # The program's own account, with a password made here and kept only in the
  # settings file (readable by the user alone).
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  lock_down "$password"
  mkdir -p "$(dirname "$settings")"
  (
    umask 077
    cat >"$settings" <<INI
[DB]
Host=127.0.0.1
Port=$port
Database=RPA
User=tolvera
Password=$password

[ServidorPrivado]
Pasta=$private
INI
    # The rest of the old settings (other sections) goes on as it was.
    if [[ -n "${aside:-}" ]]; then
      awk '/^[ \t]*\[.*\][ \t]*$/ { s = tolower($0); gsub(/^[ \t]*\[[ \t]*|[ \t]*\][ \t]*$/, "", s)
                                      keep = s != "db" && s != "servidorprivado"; if (keep) print "" }
           keep' "$aside" >>"$settings"
    fi
  )
  chmod 600 "$settings"
  if office_active; then set_setting DB TlsCa "$office/ca.pem"; fi
elif uses_private; then
  if [[ ! -d "$datadir/mysql" ]]; then
    fail "O banco de dados particular do TOLVERA não foi encontrado em:
  $datadir
As configurações ($settings) apontam para ele, mas a pasta foi apagada ou movida.
- Se a pasta foi movida, devolva-a a esse lugar e abra o programa de novo.
- Para começar do zero, com um banco novo, rode:  tolvera --recriar
  (numa cópia do código-fonte:  ./run.sh --recriar). As configurações atuais
  são guardadas ao lado, com o nome terminado em .antigo-<data>."
  fi
  [[ -f "$private/port" ]] || setting DB Port >"$private/port"
  start_private
  private_in_use=1
  lock_down # a server made before these rules is tightened; its data stays
fi

if [[ -n "$office_command" ]]; then
  case "$office_command" in
    servidor) office_configure "$office_address_wanted" ;;
    nova) office_new_station "$office_value" ;;
    remover) office_remove_station "$office_value" ;;
    ligar) ;; # the service's start: the server is up
  esac
  # A server started here holds the start's lock too (it inherits the descriptor).
  flock -u 9
  exit 0
fi
trap - ERR

# The office's server stays up for the stations when the program closes here.
stops_with_program=0
if [[ $private_in_use -eq 1 ]] && ! office_active; then stops_with_program=1; fi
if [[ $stops_with_program -eq 1 ]]; then
  # One shared hold per running copy, kept by the program itself (it inherits the
  # descriptor): the last copy to end is the one that finds no other holder.
  exec 8>"$private/.em-uso.lock"
  flock -s 8
fi
# Every running copy holds this one: --recriar and --servidor-escritorio wait for none.
exec 6>"$private/.programa.lock"
flock -s 6
flock -u 9
exec 9>&-

export TOLVERA_SETTINGS="$settings"
status=0
"$program" ${args[@]+"${args[@]}"} || status=$?

# The private server stops with the last copy of the program that used it.
if [[ $stops_with_program -eq 1 ]]; then
  exec 9>"$private/.run.lock"
  flock 9
  if flock -n -x 8; then
    "$here/dbserver.sh" stop "$datadir" || true
  fi
fi
exit $status
