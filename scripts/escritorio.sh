# The office's server: the private server of one machine serves the stations of
# the office over TLS. Sourced by iniciar.sh, whose variables and functions it
# uses (private, datadir, settings, me, here, program, sql, sql_text, setting,
# fail, start_private, lock_down); make_certificates stands on its own.
#
# $private/escritorio/ holds the authority (ca.pem, ca.key), the server's
# certificate (servidor.pem, servidor.key), the office address (endereco, as
# A.B.C.D/NN) and the office network the stations may come from (rede).

office="$private/escritorio"
unit_name=tolvera-escritorio.service

office_active() { [[ -f "$office/endereco" ]]; }

# The office address is still this machine's: else the server could not listen on it.
office_check_address() {
  local address
  address=$(cut -d/ -f1 "$office/endereco")
  ip -4 -o addr show 2>/dev/null | grep -qF " $address/" \
    || fail "O endereço do servidor do escritório, $address, não está neste computador agora (a rede mudou ou ainda não ligou).
Se o endereço mudou, rode de novo  tolvera --servidor-escritorio  e troque o servidor na janela de conexão de cada estação."
}

# The server's options in office mode, one a line.
office_options() {
  local address
  address=$(cat "$office/endereco")
  printf '%s\n' "--bind-address=127.0.0.1,${address%/*}" \
    "--ssl-ca=$office/ca.pem" "--ssl-cert=$office/servidor.pem" "--ssl-key=$office/servidor.key" \
    --require-secure-transport=ON --tls-version=TLSv1.2,TLSv1.3 --skip-name-resolve
}

# A.B.C.D/NN -> the network as an account's host: A.B.C.0/255.255.255.0.
network_of() {
  local ip=${1%/*} bits=${1#*/} a b c d n mask
  IFS=. read -r a b c d <<<"$ip"
  mask=$(( (0xFFFFFFFF << (32 - bits)) & 0xFFFFFFFF ))
  n=$(( ((a << 24) | (b << 16) | (c << 8) | d) & mask ))
  printf '%d.%d.%d.%d/%d.%d.%d.%d' $((n >> 24 & 255)) $((n >> 16 & 255)) $((n >> 8 & 255)) $((n & 255)) \
    $((mask >> 24 & 255)) $((mask >> 16 & 255)) $((mask >> 8 & 255)) $((mask & 255))
}

# The machine's office address as A.B.C.D/NN: the one asked for, else the one of
# the interface the default route leaves by, else the only one there is.
office_address() {
  local wanted=${1:-} dev all
  all=$(ip -4 -o addr show scope global 2>/dev/null | awk '{print $4}')
  if [[ -n "$wanted" ]]; then
    grep -m1 "^${wanted//./\\.}/" <<<"$all" || true
    return
  fi
  dev=$(ip -4 route show default 2>/dev/null | awk '{for (i = 1; i < NF; i++) if ($i == "dev") { print $(i + 1); exit }}')
  if [[ -n "$dev" ]]; then
    ip -4 -o addr show dev "$dev" scope global | awk '{print $4; exit}'
  elif [[ $(grep -c . <<<"$all") -eq 1 ]]; then
    echo "$all"
  fi
}

# make_certificates FOLDER NAME... : an authority (kept when the folder has one)
# and a server certificate it signs for each name (a host name or an address).
make_certificates() {
  local dir=$1; shift
  local san="" name
  for name in "$@"; do
    if [[ $name =~ ^[0-9.]+$ || $name == *:* ]]; then san+=",IP:$name"; else san+=",DNS:$name"; fi
  done
  (
    umask 077
    set -e
    cd "$dir"
    if [[ ! -s ca.key || ! -s ca.pem ]]; then
      openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 7300 \
        -subj "/O=TOLVERA/CN=Autoridade do escritorio TOLVERA ($(uname -n))" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -keyout ca.key -out ca.pem 2>/dev/null
    fi
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
      -subj "/O=TOLVERA/CN=$(uname -n)" -keyout servidor.key -out servidor.csr 2>/dev/null
    openssl x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -days 3650 \
      -set_serial "0x$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')" -out servidor.pem \
      -extfile <(printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n' "${san#,}") \
      2>/dev/null
    rm -f servidor.csr
    chmod 644 ca.pem servidor.pem
  )
}

# The names and addresses a station may reach this machine by.
machine_names() {
  local short full
  full=$(uname -n); short=${full%%.*}
  printf '%s\n' localhost 127.0.0.1 ::1 "$short" "$short.local"
  [[ "$full" != "$short" ]] && echo "$full"
  ip -4 -o addr show scope global 2>/dev/null | awk '{sub(/\/.*/, "", $4); print $4}'
}

# The value of Name in section [Section] set in the settings file, the rest kept.
set_setting() {
  local tmpf="$settings.novo.$$"
  ( umask 077
    S_SEC=$1 S_KEY=$2 S_VAL=$3 awk '
      function header(line,  s) { s = tolower(line); gsub(/^[ \t]*\[[ \t]*|[ \t]*\][ \t]*$/, "", s); return s }
      function put() { print ENVIRON["S_KEY"] "=" ENVIRON["S_VAL"]; done = 1 }
      BEGIN { sec = tolower(ENVIRON["S_SEC"]); key = tolower(ENVIRON["S_KEY"]) }
      { sub(/\r$/, "") }
      /^[ \t]*\[.*\][ \t]*$/ {
        if (in_sec && !done) put()
        for (; blanks > 0; blanks--) print ""
        in_sec = header($0) == sec; print; next
      }
      in_sec && /^[ \t]*$/ { blanks++; next }
      { for (; blanks > 0; blanks--) print "" }
      in_sec && index($0, "=") > 1 && $0 !~ /^[ \t]*[;#]/ {
        k = tolower(substr($0, 1, index($0, "=") - 1)); gsub(/^[ \t]+|[ \t]+$/, "", k)
        if (k == key) { if (!done) put(); next }
      }
      { print }
      END {
        if (!done) { if (!in_sec) { if (NR > 0) print ""; print "[" ENVIRON["S_SEC"] "]" } put() }
        for (; blanks > 0; blanks--) print ""
      }' "$settings" >"$tmpf" ) && mv "$tmpf" "$settings"
}

# A copy of the program started by this script holds this lock (shared) while it runs.
copies_running() {
  exec 6>"$private/.programa.lock"
  if flock -n -x 6; then flock -u 6; return 1; fi
  return 0
}

# The start that survives a reboot: a systemd user unit, and lingering so that it
# runs with nobody logged in. Sets service_note to what the user must know.
register_service() {
  local units="$config_home/systemd/user" why
  if ! why=$(systemctl --user show-environment 2>&1 >/dev/null); then
    service_note="AVISO: o início automático não foi registrado (systemd do usuário indisponível: ${why:-sem resposta}).
  Depois de reiniciar o computador, rode de novo: tolvera --servidor-escritorio"
    return 1
  fi
  mkdir -p "$units"
  cat >"$units/$unit_name" <<UNIT
[Unit]
Description=Servidor de banco de dados do escritório (TOLVERA)

[Service]
Type=forking
Environment="XDG_DATA_HOME=$data_home" "XDG_CONFIG_HOME=$config_home"
Environment="TOLVERA_SETTINGS=$settings" "TOLVERA_PROGRAM=$program"
ExecStart="$here/iniciar.sh" --ligar-servidor-escritorio
ExecStop="$here/dbserver.sh" stop "$datadir"
PIDFile=$datadir/mariadbd.pid
# At boot the office address may come up after the unit: try again.
Restart=on-failure
RestartSec=10

[Install]
WantedBy=default.target
UNIT
  if ! { systemctl --user daemon-reload && systemctl --user enable "$unit_name"; } >/dev/null 2>&1; then
    service_note="AVISO: systemctl --user enable $unit_name falhou; depois de reiniciar o computador, rode de novo: tolvera --servidor-escritorio"
    return 1
  fi
  service_note="Ele liga junto com o computador (serviço $unit_name do systemd do usuário)."
  if ! loginctl enable-linger "$me" >/dev/null 2>&1; then
    service_note+="
  AVISO: sem \"linger\", o serviço só liga quando $me entra no sistema. Para ligar junto com
  o computador, um administrador roda: sudo loginctl enable-linger $me"
  fi
}

# tolvera --servidor-escritorio [--endereco A.B.C.D]
office_configure() {
  local wanted=$1 address network
  command -v openssl >/dev/null || fail "O OpenSSL não está instalado (pacote openssl): ele faz os certificados do servidor do escritório."
  address=$(office_address "$wanted")
  if [[ -z "$address" ]]; then
    [[ -n "$wanted" ]] && fail "O endereço $wanted não é deste computador. Endereços: $(ip -4 -o addr show scope global | awk '{print $4}' | tr '\n' ' ')"
    fail "Não foi possível escolher o endereço deste computador na rede do escritório. Informe-o: tolvera --servidor-escritorio --endereco A.B.C.D"
  fi
  (( ${address#*/} >= 8 )) || fail "A rede do endereço $address é grande demais para a rede de um escritório."
  network=$(network_of "$address")
  mkdir -p "$office"
  chmod 700 "$office"
  mapfile -t names < <(machine_names)
  make_certificates "$office" "${names[@]}" || fail "Não foi possível fazer os certificados em $office."
  echo "$address" >"$office/endereco"
  echo "$network" >"$office/rede"
  # The server starts again with the address, the certificate and TLS required;
  # by the service when there is one, so that systemd keeps it.
  "$here/dbserver.sh" stop "$datadir"
  service_note=""
  if register_service; then
    flock -u 9 # the service's own start takes the start's lock
    systemctl --user start "$unit_name" >/dev/null 2>&1 \
      || service_note+="
  AVISO: o serviço não ligou agora (veja: systemctl --user status $unit_name); o servidor foi ligado sem ele."
    flock 9
  fi
  start_private || fail "O servidor do escritório não ligou; veja $datadir/error.log."
  lock_down || fail "Não foi possível ajustar as contas do servidor do escritório."
  set_setting DB TlsCa "$office/ca.pem" || fail "Não foi possível gravar as configurações em $settings."
  cat <<TXT
Este computador é agora o servidor do escritório.
  Endereço: ${address%/*}, porta $(cat "$private/port"); estações aceitas da rede $network, só com TLS.
  $service_note
  O servidor não desliga mais quando o programa fecha.
Próximos passos:
  1. Para cada computador do escritório, aqui:  tolvera --nova-estacao NOME
     (grava NOME.tolvera-estacao nesta pasta; ele traz a senha da estação: leve-o
     num pendrive e apague-o depois).
  2. No computador da estação:  tolvera --estacao NOME.tolvera-estacao
  3. Para desligar uma estação:  tolvera --remover-estacao NOME
  A porta $(cat "$private/port") precisa estar aberta no firewall deste computador.
TXT
}

station_account() { printf 'estacao_%s' "$1"; }

check_station_name() {
  [[ $1 =~ ^[A-Za-z0-9][A-Za-z0-9_-]{0,31}$ ]] \
    || fail "Nome de estação inválido: \"$1\". Use letras sem acento, números, - e _ (até 32)."
}

# tolvera --nova-estacao NOME
office_new_station() {
  local name=$1 account password file network
  check_station_name "$name"
  account=$(station_account "$name")
  file="$PWD/$name.tolvera-estacao"
  [[ -e "$file" ]] && fail "O arquivo $file já existe: apague-o ou escolha outro nome."
  if [[ -n "$(sql -N -e "SELECT 1 FROM mysql.global_priv WHERE User = $(sql_text "$account") LIMIT 1")" ]]; then
    fail "A estação $name já existe. Para fazê-la de novo: tolvera --remover-estacao $name"
  fi
  network=$(cat "$office/rede")
  password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  # Written first, put in place once the account exists: never an account whose
  # password nobody has, nor a file for an account that is not there.
  (
    umask 077
    cat >"$file.novo" <<TXT
# Estação $name do servidor do escritório TOLVERA. No computador da estação:
#   tolvera --estacao $name.tolvera-estacao
# Este arquivo traz a senha da estação: guarde-o como uma senha e apague-o depois.
[Estacao]
Nome=$name
Host=$(cut -d/ -f1 "$office/endereco")
Port=$(cat "$private/port")
Database=RPA
User=$account
Password=$password
$(key=$(setting Defaults CipherKey); [[ -n "$key" ]] && echo "CipherKey=$key")
$(cat "$office/ca.pem")
TXT
  ) || fail "Não foi possível gravar o arquivo da estação em $PWD."
  # The password goes in the statement's text on standard input, never in an argument.
  if ! { printf 'SET @conta = %s, @rede = %s, @senha = %s, @banco = %s;\n' "$(sql_text "$account")" \
           "$(sql_text "$network")" "$(sql_text "$password")" "'RPA'"
         cat "$sqldir/office-station.sql"; } | sql; then
    rm -f "$file.novo"
    fail "Não foi possível criar a conta da estação $name."
  fi
  mv "$file.novo" "$file"
  chmod 600 "$file"
  echo "Estação $name criada (conta $account, só da rede $network, só com TLS)."
  echo "Arquivo da estação: $file"
  echo "No computador da estação:  tolvera --estacao $name.tolvera-estacao"
}

# tolvera --remover-estacao NOME
office_remove_station() {
  local name=$1 account
  check_station_name "$name"
  account=$(station_account "$name")
  [[ -n "$(sql -N -e "SELECT 1 FROM mysql.global_priv WHERE User = $(sql_text "$account") LIMIT 1")" ]] \
    || fail "A estação $name não existe."
  printf 'SET @conta = %s;\n%s\n' "$(sql_text "$account")" "$(cat "$sqldir/office-station-remove.sql")" | sql \
    || fail "Não foi possível remover a conta da estação $name."
  echo "Estação $name removida: a conta $account não entra mais, e as conexões abertas dela foram fechadas."
}
