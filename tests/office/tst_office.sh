#!/usr/bin/env bash
# The office's server and its stations on this one machine, each in a network
# namespace of its own joined by veth pairs. Addresses come from the documentation
# range 192.0.2.0/24 and exist only inside the namespaces made here, which go again
# at the end; nothing is routed anywhere else.
#   escritorio  192.0.2.1/25     the office's server (tolvera --servidor-escritorio)
#   estacoes    192.0.2.2/25     two stations (tolvera --estacao) saving at once
#   fora        192.0.2.130/25   a machine outside the office network, reaching
#                                192.0.2.1 through escritorio's 192.0.2.129
# Shows that the stations' receipts are unique, gap-free and as if saved one after
# the other; that no CPF crosses the wire in clear; that a wrong CA, an address
# outside the office network and root from the network are refused; and prints
# receipts per second of one station alone and of two at once.
#   tst_office.sh PROGRAM STATION_HELPER SOURCE_FOLDER [RECEIPTS_PER_STATION]
# Exit 77 (skipped) when this machine cannot make network namespaces.
set -uo pipefail
program=${1:?program}; helper=${2:?station helper}; src=${3:?source folder}
per_station=${4:-${TOLVERA_ESCRITORIO_RECIBOS:-100}}
cpf=75364556824 # worker 1 of the sample registers

skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "criar namespaces de rede pede root (este teste roda como $(id -un))."
command -v ip >/dev/null || skip "sem o comando ip (iproute2)."

tmp=$(mktemp -d /tmp/tolvera-escritorio.XXXXXX)
ns_srv=tolvera-esc-$$; ns_st=tolvera-est-$$; ns_out=tolvera-fora-$$
made=()
capture=""
failures=0
fail() { echo "FALHOU: $*" >&2; failures=$((failures + 1)); }
die() { echo "FALHOU: $*" >&2; exit 1; }
cleanup() {
  [[ -n "$capture" ]] && kill "$capture" 2>/dev/null
  for d in "$tmp"/*/.local/share/tolvera/mysql; do
    [[ -d "$d" ]] && "$src/scripts/dbserver.sh" stop "$d" >/dev/null 2>&1
  done
  for ns in ${made[@]+"${made[@]}"}; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

if ! why=$(ip netns add "$ns_srv" 2>&1); then skip "este computador não cria namespaces de rede: $why"; fi
made+=("$ns_srv")
command -v tcpdump >/dev/null || die "sem tcpdump (scripts/deps.sh test o instala)"
for ns in "$ns_st" "$ns_out"; do ip netns add "$ns" || die "ip netns add $ns"; made+=("$ns"); done
for ns in "${made[@]}"; do ip -n "$ns" link set lo up; done
ip -n "$ns_srv" link add esc0 type veth peer name est0 netns "$ns_st" || die "veth escritorio-estacoes"
ip -n "$ns_srv" addr add 192.0.2.1/25 dev esc0 && ip -n "$ns_srv" link set esc0 up
ip -n "$ns_st" addr add 192.0.2.2/25 dev est0 && ip -n "$ns_st" link set est0 up

# `tolvera` on one machine: a clean environment with its own home.
tolvera() {
  local ns=$1 home=$2; shift 2
  mkdir -p "$home"
  (cd "$tmp" && ip netns exec "$ns" env -i PATH="$PATH" HOME="$home" LC_ALL=C.UTF-8 TOLVERA_PROGRAM="$program" \
    bash "$src/scripts/iniciar.sh" "$@")
}
station() { # home, then the helper's arguments
  local home=$1; shift
  ip netns exec "$ns_st" env -i PATH="$PATH" HOME="$home" LC_ALL=C.UTF-8 \
    TOLVERA_SETTINGS="$home/.config/QUINTARO/TOLVERA.ini" "$helper" "$@"
}
value() { sed -n "s/^$1=//p" "$2" | tail -n1; }

# --- The office's server --------------------------------------------------------
srv="$tmp/escritorio"
out=$(tolvera "$ns_srv" "$srv" --servidor-escritorio 2>&1) || die "--servidor-escritorio: $out"
echo "$out"
grep -q "Endereço: 192.0.2.1, porta" <<<"$out" || fail "--servidor-escritorio não escolheu 192.0.2.1"
grep -q "rede 192.0.2.0/255.255.255.128" <<<"$out" || fail "--servidor-escritorio não disse a rede do escritório"
grep -q "tolvera --nova-estacao NOME" <<<"$out" || fail "--servidor-escritorio não disse o que fazer a seguir"
port=$(cat "$srv/.local/share/tolvera/port")
ca="$srv/.local/share/tolvera/escritorio/ca.pem"
grep -qx "TlsCa=$ca" "$srv/.config/QUINTARO/TOLVERA.ini" || fail "a configuração do servidor não usa TLS"
listening=$(ip netns exec "$ns_srv" ss -Hltn "sport = :$port" | awk '{print $4}' | sort | tr '\n' ' ')
[[ "$listening" == "127.0.0.1:$port 192.0.2.1:$port " ]] || fail "o servidor escuta em: $listening"
[[ "$(stat -c %a "$srv/.local/share/tolvera/escritorio/ca.key")" == 600 ]] || fail "chave da autoridade legível por outros"
openssl verify -CAfile "$ca" "$srv/.local/share/tolvera/escritorio/servidor.pem" >/dev/null \
  || fail "o certificado do servidor não é da autoridade do escritório"
names=$(openssl x509 -in "$srv/.local/share/tolvera/escritorio/servidor.pem" -noout -ext subjectAltName)
for n in "IP Address:192.0.2.1" "IP Address:127.0.0.1" "DNS:localhost" "DNS:$(uname -n | cut -d. -f1)"; do
  grep -q "$n" <<<"$names" || fail "o certificado do servidor não vale para $n: $names"
done

for s in caixa1 caixa2; do
  out=$(tolvera "$ns_srv" "$srv" --nova-estacao "$s" 2>&1) || die "--nova-estacao $s: $out"
  file="$tmp/$s.tolvera-estacao"
  [[ "$(stat -c %a "$file")" == 600 ]] || fail "$file legível por outros"
  grep -qx "Host=192.0.2.1" "$file" || fail "$file sem o endereço do servidor"
  grep -q -- "-----BEGIN CERTIFICATE-----" "$file" || fail "$file sem o certificado da autoridade"
  password=$(value Password "$file") # kept off every command line
  [[ ${#password} -ge 20 ]] || fail "$file sem uma senha gerada"
  [[ "$out" != *"$password"* ]] || fail "--nova-estacao mostrou a senha"
done
out=$(tolvera "$ns_srv" "$srv" --nova-estacao caixa1 2>&1) && fail "uma segunda estação caixa1 foi criada: $out"

# --- The stations join -----------------------------------------------------------
for s in caixa1 caixa2; do
  out=$(tolvera "$ns_st" "$tmp/$s" --estacao "$tmp/$s.tolvera-estacao" 2>&1) || die "--estacao $s: $out"
  settings="$tmp/$s/.config/QUINTARO/TOLVERA.ini"
  [[ "$(stat -c %a "$settings")" == 600 ]] || fail "configuração da estação $s legível por outros"
  grep -qx "Host=192.0.2.1" "$settings" && grep -q "^TlsCa=/" "$settings" \
    || fail "configuração da estação $s: $(grep -v Password "$settings")"
  [[ ! -e "$tmp/$s/.local/share/tolvera/mysql" ]] || fail "a estação $s criou um servidor particular"
done
# From then on `tolvera` works on the office's database.
out=$(tolvera "$ns_st" "$tmp/caixa1" --backup "$tmp/copia-da-estacao.sql" 2>&1) || fail "--backup na estação: $out"
grep -q "$cpf" "$tmp/copia-da-estacao.sql" 2>/dev/null || fail "o backup da estação não trouxe os cadastros"

# --- Receipts from both stations, with the wire watched ---------------------------
ip netns exec "$ns_srv" tcpdump -i esc0 -n -U -s 0 -Z root -w "$tmp/rede.pcap" "tcp port $port" \
  2>"$tmp/tcpdump.log" &
capture=$!
for _ in $(seq 1 100); do grep -q "listening on" "$tmp/tcpdump.log" && break; sleep 0.1; done
grep -q "listening on" "$tmp/tcpdump.log" || die "tcpdump não começou: $(cat "$tmp/tcpdump.log")"
# A login in clear, refused: its user name must show in the capture.
ip netns exec "$ns_st" mariadb --no-defaults --skip-ssl -h 192.0.2.1 -P "$port" -u CONTROLE_EM_CLARO \
  -e "SELECT 1" >/dev/null 2>&1 && fail "um login sem TLS entrou"

signal="$tmp/sinal"
mkfifo "$signal"
# Each station prints tls= once connected; the signal then starts them together.
run_stations() { # "home bruto"...
  local pids=() i=0 given
  for given in "$@"; do
    set -- $given
    station "$1" salvar "$per_station" "$2" "$signal" >"$tmp/estacao$i.out" 2>"$tmp/estacao$i.err" &
    pids+=($!); i=$((i + 1))
  done
  for i in "${!pids[@]}"; do
    for _ in $(seq 1 300); do grep -q "^cpf=" "$tmp/estacao$i.out" 2>/dev/null && break
                              kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.05; done
  done
  # Read-write: never blocks, and releases every station waiting to open it.
  exec 3<>"$signal"
  local status=0
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || { status=1; fail "estação $i: $(cat "$tmp/estacao$i.err")"; }; done
  exec 3>&-
  return $status
}
run_stations "$tmp/caixa1 1800.00" || die "uma estação sozinha"
alone_ms=$(value ms "$tmp/estacao0.out")
grep -q "^tls=TLS_" "$tmp/estacao0.out" || fail "a estação não conectou com TLS: $(cat "$tmp/estacao0.out")"
[[ "$(value cpf "$tmp/estacao0.out")" == "$cpf" ]] || fail "a estação não leu o CPF do autônomo"
run_stations "$tmp/caixa1 1800.00" "$tmp/caixa2 2500.00" || die "duas estações juntas"
pair_ms=$(( $(value ms "$tmp/estacao0.out") > $(value ms "$tmp/estacao1.out") ? \
            $(value ms "$tmp/estacao0.out") : $(value ms "$tmp/estacao1.out") ))
kill -INT "$capture"; wait "$capture" 2>/dev/null; capture=""

total=$((3 * per_station))
station "$tmp/caixa2" conferir "$total" >"$tmp/conferir.out" 2>&1 || fail "recibos: $(cat "$tmp/conferir.out")"
cat "$tmp/conferir.out"
(( $(value alternancias "$tmp/conferir.out") > 1 )) || fail "as duas estações não gravaram ao mesmo tempo"

# What crossed the wire: the server's greeting (in clear before TLS) and the
# refused login are there, so the capture sees the bytes; the CPF is not.
[[ $(stat -c %s "$tmp/rede.pcap") -gt 100000 ]] || fail "captura pequena demais: $(stat -c %s "$tmp/rede.pcap") bytes"
LC_ALL=C grep -aq "MariaDB" "$tmp/rede.pcap" || fail "a captura não mostra a saudação do servidor"
LC_ALL=C grep -aq "CONTROLE_EM_CLARO" "$tmp/rede.pcap" || fail "a captura não mostra o login em claro"
LC_ALL=C grep -aq "$cpf" "$tmp/rede.pcap" && fail "o CPF $cpf passou em claro na rede"
LC_ALL=C grep -aq "ANA BEATRIZ" "$tmp/rede.pcap" && fail "o nome do autônomo passou em claro na rede"

alone=$(awk -v n="$per_station" -v ms="$alone_ms" 'BEGIN { printf "%.0f", n * 1000 / ms }')
pair=$(awk -v n="$((2 * per_station))" -v ms="$pair_ms" 'BEGIN { printf "%.0f", n * 1000 / ms }')
echo "uma estação sozinha:  $alone recibos/s ($per_station recibos em $alone_ms ms)"
echo "duas estações juntas: $pair recibos/s ($((2 * per_station)) recibos em $pair_ms ms)"

# --- Refusals ----------------------------------------------------------------------
# A station file whose CA is another authority's.
mkdir -p "$tmp/outra-ca"
openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=outra" \
  -keyout "$tmp/outra-ca/ca.key" -out "$tmp/outra-ca/ca.pem" 2>/dev/null
{ sed '/-----BEGIN CERTIFICATE-----/,$d' "$tmp/caixa1.tolvera-estacao"; cat "$tmp/outra-ca/ca.pem"; } >"$tmp/errada.tolvera-estacao"
out=$(tolvera "$ns_st" "$tmp/errada" --estacao "$tmp/errada.tolvera-estacao" 2>&1) && fail "uma CA errada foi aceita"
grep -q "certificado apresentado pelo servidor de banco de dados em 192.0.2.1:$port não confere" <<<"$out" \
  || fail "CA errada, a mensagem foi: $out"
[[ ! -e "$tmp/errada/.config/QUINTARO/TOLVERA.ini" ]] || fail "CA errada, a configuração foi gravada"

# An address outside the office network, with a good station file.
ip -n "$ns_srv" link add esc1 type veth peer name fora0 netns "$ns_out" || die "veth escritorio-fora"
ip -n "$ns_srv" addr add 192.0.2.129/25 dev esc1 && ip -n "$ns_srv" link set esc1 up
ip -n "$ns_out" addr add 192.0.2.130/25 dev fora0 && ip -n "$ns_out" link set fora0 up
ip -n "$ns_out" route add 192.0.2.0/25 via 192.0.2.129
out=$(tolvera "$ns_out" "$tmp/fora" --estacao "$tmp/caixa1.tolvera-estacao" 2>&1) && fail "a conta entrou de fora da rede"
grep -q "servidor de banco de dados em 192.0.2.1:$port recusou a conexão" <<<"$out" \
  || fail "de fora da rede, a mensagem foi: $out"

# root (and the administrator, the system user) from the network, over TLS or not,
# with no password or the old default; a station's account without TLS.
options="$tmp/cliente.cnf"
( umask 077; printf '[client]\npassword=%s\n' "$(value Password "$tmp/caixa1.tolvera-estacao")" >"$options" )
try() { ip netns exec "$ns_st" mariadb --defaults-extra-file="$options" -h 192.0.2.1 -P "$port" "$@" -e "SELECT 1" 2>&1; }
for user in $(printf '%s\n' root "$(id -un)" | sort -u); do
  for password in "" tv; do
    for tls in "--ssl-ca=$ca" --skip-ssl; do
      out=$(try -u "$user" --password="$password" "$tls") && fail "$user entrou pela rede ($tls)"
      grep -Eq "Access denied|is not allowed to connect" <<<"$out" || fail "$user pela rede ($tls): $out"
    done
  done
done
out=$(try -u estacao_caixa1 --skip-ssl) && fail "a conta da estação entrou sem TLS"
out=$(try -u estacao_caixa1 --ssl-ca="$ca") || fail "a conta da estação com TLS não entrou: $out"
remote=$(ip netns exec "$ns_srv" mariadb --no-defaults --socket="$srv/.local/share/tolvera/mysql/mysql.sock" -N \
  -e "SELECT CONCAT(User, '@', Host) FROM mysql.global_priv WHERE Host NOT IN ('localhost', '127.0.0.1') ORDER BY 1")
[[ "$remote" == $'estacao_caixa1@192.0.2.0/255.255.255.128\nestacao_caixa2@192.0.2.0/255.255.255.128' ]] \
  || fail "contas que entram pela rede: $remote"

# A removed station is out at once.
out=$(tolvera "$ns_srv" "$srv" --remover-estacao caixa2 2>&1) || fail "--remover-estacao: $out"
station "$tmp/caixa2" conferir "$total" >"$tmp/removida.out" 2>&1 && fail "a estação removida ainda entra"
grep -q "Usuário ou senha recusados" "$tmp/removida.out" || fail "estação removida: $(cat "$tmp/removida.out")"

# The office's server stays up when the program closes on its machine.
out=$(tolvera "$ns_srv" "$srv" --backup "$tmp/copia-do-servidor.sql" 2>&1) || fail "--backup no servidor: $out"
"$src/scripts/dbserver.sh" running "$srv/.local/share/tolvera/mysql" \
  || fail "o servidor do escritório desligou com o programa"

# The office address gone from the machine: the start says so instead of a server
# that cannot listen.
"$src/scripts/dbserver.sh" stop "$srv/.local/share/tolvera/mysql"
ip -n "$ns_srv" addr del 192.0.2.1/25 dev esc0
out=$(tolvera "$ns_srv" "$srv" --backup "$tmp/sem-endereco.sql" 2>&1) && fail "o servidor ligou sem o seu endereço"
grep -q "O endereço do servidor do escritório, 192.0.2.1, não está neste computador agora" <<<"$out" \
  || fail "sem o endereço, a mensagem foi: $out"

[[ $failures -eq 0 ]] || { echo "$failures verificações falharam" >&2; exit 1; }
echo "servidor do escritório conferido"
