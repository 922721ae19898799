#!/usr/bin/env bash
# Builds the Debian package from this build folder, looks inside it, and runs the
# program as the package lays it out: --help, then a first start in an empty home
# (the private server, the database, the settings) through a headless command.
#   tst_package.sh BUILD_FOLDER VERSION
set -uo pipefail
build=${1:?build folder}; version=${2:?version}
tmp=$(mktemp -d /tmp/tolvera-pacote.XXXXXX)
root="$tmp/raiz"
home="$tmp/casa"
failures=0
fail() { echo "FALHOU: $*" >&2; failures=$((failures + 1)); }
stop_server() { [[ -x "$root/usr/lib/tolvera/dbserver.sh" ]] && "$root/usr/lib/tolvera/dbserver.sh" stop "$home/.local/share/tolvera/mysql" 2>/dev/null; }
trap 'stop_server; rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pacote" >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; echo "FALHOU: cpack" >&2; exit 1; }
deb="$tmp/pacote/tolvera_${version}_amd64.deb"
[[ -f "$deb" ]] || { ls "$tmp/pacote" >&2; echo "FALHOU: $deb não foi gerado" >&2; exit 1; }
echo "pacote: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Contents: the start, the program beside its scripts, SQL, desktop entry, icons, manual.
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tolvera ./usr/lib/tolvera/tolvera ./usr/lib/tolvera/iniciar.sh \
            ./usr/lib/tolvera/dbserver.sh ./usr/lib/tolvera/escritorio.sh ./usr/share/applications/tolvera.desktop \
            ./usr/share/man/man1/tolvera.1.gz ./usr/share/doc/tolvera/copyright \
            ./usr/share/doc/tolvera/changelog.gz; do
  grep -q " $path\( \|$\)" <<<"$contents" || fail "o pacote não tem $path"
done
for f in schema firstrun samples private-accounts criabanco office-station office-station-remove; do
  grep -q " ./usr/share/tolvera/sql/$f.sql$" <<<"$contents" || fail "o pacote não tem o script $f.sql"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -q " ./usr/share/icons/hicolor/${size}x${size}/apps/tolvera.png$" <<<"$contents" \
    || fail "o pacote não tem o ícone ${size}x${size}"
done
grep -q '^l.* ./usr/bin/tolvera -> \.\./lib/tolvera/iniciar\.sh$' <<<"$contents" \
  || fail "/usr/bin/tolvera não é o atalho relativo para iniciar.sh"
# Nothing of the build or the tests travels with it.
if grep -Eq 'tst_|bench_|tolvera_icons|/build' <<<"$contents"; then fail "arquivos de build no pacote"; fi

# Dependencies: the run-time pieces apt must bring to a fresh Debian.
depends=$(dpkg-deb -f "$deb" Depends)
for pkg in mariadb-server mariadb-client libqt6sql6-mysql qt6-translations-l10n fonts-liberation openssl \
           libqt6widgets6 libqt6printsupport6 libqt6sql6 libsodium23 libmariadb3; do
  grep -Eq "(^|, )$pkg( \(|,|$)" <<<"$depends" || fail "Depends sem $pkg: $depends"
done
[[ "$(dpkg-deb -f "$deb" Package)" == tolvera ]] || fail "nome do pacote"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "versão do pacote"

dpkg-deb -x "$deb" "$root"

# The installed program knows only its installation's folders, not the build machine's.
src=$(cd "$(dirname "$0")/../.." && pwd)
if strings "$root/usr/lib/tolvera/tolvera" | grep -qF -e "$src" -e "$build"; then
  fail "o programa instalado traz o caminho da máquina de build ($src)"
fi

# The desktop entry, its icon and the manual page.
desktop-file-validate "$root/usr/share/applications/tolvera.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=tolvera' "$root/usr/share/applications/tolvera.desktop" || fail "Exec da entrada"
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/tolvera.desktop" || fail "categorias"
png="$root/usr/share/icons/hicolor/48x48/apps/tolvera.png"
# PNG signature, then the IHDR width and height (bytes 16 to 23, big-endian).
[[ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "o ícone não é PNG"
[[ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')" == "0 0 0 48 0 0 0 48" ]] \
  || fail "o ícone 48x48 não mede 48x48"
man_warnings=$(zcat "$root/usr/share/man/man1/tolvera.1.gz" | preconv | groff -man -Tutf8 -ww -z 2>&1)
[[ -z "$man_warnings" ]] || fail "avisos do groff no manual: $man_warnings"
man_text=$(zcat "$root/usr/share/man/man1/tolvera.1.gz")
man_plain=${man_text//\\-/-}
grep -q "TOLVERA $version" <<<"$man_text" || fail "o manual não traz a versão $version"
[[ "$(zcat "$root/usr/share/doc/tolvera/changelog.gz" | head -n1)" == "tolvera ($version) "* ]] \
  || fail "a primeira entrada do changelog não é a versão $version"

# --help from the extracted tree: exit 0, the Portuguese usage, no server made.
unset TOLVERA_SETTINGS XDG_CONFIG_HOME XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY
mkdir -p "$home"
help=$(HOME="$home" "$root/usr/bin/tolvera" --help 2>"$tmp/help.err"); rc=$?
[[ $rc -eq 0 ]] || fail "tolvera --help saiu com $rc: $(cat "$tmp/help.err")"
grep -q '^Uso: tolvera' <<<"$help" || fail "--help sem a linha de uso: $help"
grep -q -- '--sem-exemplos' <<<"$help" || fail "--help sem as opções do primeiro início"
[[ -z "$(ls -A "$home")" ]] || fail "--help criou arquivos em casa: $(ls -A "$home")"
# Every command of the usage has its entry in the manual.
for cmd in $(grep -o '^  --[a-z-]*' <<<"$help"); do
  grep -Eq -- "^\.BI? $cmd( |$)" <<<"$man_plain" || fail "o manual não descreve $cmd"
done

# First start in an empty home, through a command: private server, database RPA with
# the tax tables, settings for the user alone; the server stops with the program.
out=$(HOME="$home" "$root/usr/bin/tolvera" --sem-exemplos --backup "$tmp/copia.sql" 2>&1); rc=$?
[[ $rc -eq 0 ]] || fail "primeiro início saiu com $rc: $out"
settings="$home/.config/QUINTARO/TOLVERA.ini"
[[ -f "$settings" ]] || fail "configuração não criada em $settings"
[[ "$(stat -c %a "$settings" 2>/dev/null)" == 600 ]] || fail "configuração legível por outros"
grep -qx "Pasta=$home/.local/share/tolvera" "$settings" || fail "configuração sem a pasta do servidor particular"
grep -Eq '^Password=[A-Za-z0-9]{16,}$' "$settings" || fail "configuração sem senha gerada"
grep -qi 'CREATE TABLE `\?parametros' "$tmp/copia.sql" || fail "backup sem a tabela de parâmetros"
grep -q '8475\.55' "$tmp/copia.sql" || fail "backup sem o teto do INSS de 2026"
if grep -qi 'INSERT INTO `\?autonomos' "$tmp/copia.sql"; then fail "--sem-exemplos gravou autônomos de exemplo"; fi
if "$root/usr/lib/tolvera/dbserver.sh" running "$home/.local/share/tolvera/mysql"; then
  fail "o servidor particular ficou ligado depois do comando"
fi

# The next start finds its server and settings and makes nothing new.
before=$(md5sum "$settings")
out=$(HOME="$home" "$root/usr/bin/tolvera" --backup "$tmp/copia2.sql" 2>&1); rc=$?
[[ $rc -eq 0 ]] || fail "segundo início saiu com $rc: $out"
[[ "$(md5sum "$settings")" == "$before" ]] || fail "o segundo início reescreveu a configuração"
[[ -s "$tmp/copia2.sql" ]] || fail "segundo backup vazio"

# --recriar waits for no running copy, asks on a terminal, and a "no" changes nothing.
printf '\n[Acesso]\nTempoOcioso=15\n' >>"$settings"
before=$(md5sum "$settings")
lock="$home/.local/share/tolvera/.programa.lock"
HOME="$home" QT_QPA_PLATFORM=offscreen "$root/usr/bin/tolvera" >"$tmp/copia-aberta.log" 2>&1 &
copy=$!
for _ in $(seq 1 200); do
  [[ -e "$lock" ]] && ! flock -n -x "$lock" true && break
  kill -0 "$copy" 2>/dev/null || break
  sleep 0.05
done
out=$(HOME="$home" "$root/usr/bin/tolvera" --recriar --backup "$tmp/nada.sql" </dev/null 2>&1) \
  && fail "--recriar rodou com o programa aberto"
grep -q "O TOLVERA está aberto" <<<"$out" || fail "--recriar com o programa aberto disse: $out"
program_pid=$(pgrep -P "$copy" -x tolvera || true)
[[ -n "$program_pid" ]] && kill "$program_pid"
wait "$copy" 2>/dev/null
out=$(HOME="$home" "$root/usr/bin/tolvera" --recriar --backup "$tmp/nada.sql" </dev/null 2>&1) \
  && fail "--recriar rodou sem terminal para confirmar"
grep -q "pede confirmação: rode-o num terminal" <<<"$out" || fail "--recriar sem terminal disse: $out"
# On a terminal (script(1) gives it one), answered "n".
out=$(printf 'n\n' | HOME="$home" script -qec "'$root/usr/bin/tolvera' --recriar --backup '$tmp/nada.sql'" /dev/null 2>&1) \
  && fail "--recriar seguiu depois de um \"n\""
grep -q "Nada foi mudado" <<<"$out" || fail "--recriar respondido com n disse: $out"
[[ "$(md5sum "$settings")" == "$before" && ! -e "$tmp/nada.sql" ]] || fail "--recriar respondido com n mudou algo"

# The server's folder gone: the start says so and makes nothing behind the user's back;
# --recriar puts the old settings aside and starts over.
mv "$home/.local/share/tolvera/mysql" "$tmp/mysql-movido"
out=$(HOME="$home" "$root/usr/bin/tolvera" --backup "$tmp/copia3.sql" 2>&1); rc=$?
[[ $rc -ne 0 ]] || fail "sem a pasta do servidor, o início deu certo"
grep -q "não foi encontrado" <<<"$out" || fail "sem a pasta do servidor, a mensagem foi: $out"
[[ ! -e "$home/.local/share/tolvera/mysql" && ! -e "$tmp/copia3.sql" ]] || fail "sem a pasta do servidor, algo foi criado"
out=$(printf 's\n' | HOME="$home" script -qec "'$root/usr/bin/tolvera' --recriar --backup '$tmp/copia3.sql'" /dev/null 2>&1)
rc=$?
[[ $rc -eq 0 ]] || fail "--recriar saiu com $rc: $out"
ls "$settings".antigo-* >/dev/null 2>&1 || fail "--recriar não guardou a configuração antiga"
[[ "$(md5sum "$settings")" != "$before" ]] || fail "--recriar não fez configuração nova"
# The other sections of the old settings go on.
[[ "$(awk '/^\[Acesso\]/ { s = 1; next } /^\[/ { s = 0 } s && /=/' "$settings")" == "TempoOcioso=15" ]] \
  || fail "--recriar não levou a seção [Acesso] da configuração antiga: $(grep -v Password "$settings")"
[[ $(grep -c '^\[DB\]' "$settings") -eq 1 ]] || fail "--recriar deixou duas seções [DB]"
grep -q 'INSERT INTO `\?autonomos' "$tmp/copia3.sql" || fail "--recriar sem os exemplos"

[[ $failures -eq 0 ]] || { echo "$failures verificações falharam" >&2; exit 1; }
echo "pacote conferido"
