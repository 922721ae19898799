#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only those that are missing. Usage: scripts/deps.sh [build|run|test|package]...
# The run group is also what the Debian package depends on (packaging/ reads it).
set -euo pipefail

build=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
       libqt6sql6-mysql libsodium-dev libmariadb-dev libxml2-dev libxmlsec1-dev)
# openssl and iproute2: the office's server (its certificates, its address).
# libxml2, libxmlsec1-openssl: the eSocial events are validated and signed inside the program.
run=(mariadb-server mariadb-client libqt6sql6-mysql fonts-liberation procps qt6-translations-l10n openssl iproute2 libxml2 libxmlsec1 libxmlsec1-openssl)
package=(dpkg-dev)
# tcpdump: the office test looks at what travels between its network namespaces.
# xmlsec1, libxml2-utils: second opinions on the eSocial events (signature, schema).
test=(poppler-utils xvfb xauth dpkg-dev desktop-file-utils groff-base tcpdump xmlsec1 libxml2-utils openssl)

wanted=()
for group in "$@"; do
  case "$group" in
    build) wanted+=("${build[@]}") ;;
    run)   wanted+=("${run[@]}") ;;
    test)  wanted+=("${test[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    *) echo "deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Instalando pacotes: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
