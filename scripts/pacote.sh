#!/usr/bin/env bash
# Builds the Debian package tolvera_<versão>_amd64.deb (optimized build, no tests)
# into the folder given, or the checkout's top folder. Installs what it needs.
#   scripts/pacote.sh [PASTA]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
dest=$(readlink -f "${1:-$top}")

scripts/deps.sh build run package

build=${TOLVERA_BUILD_DIR:-$top/build-package}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOLVERA_BUILD_TESTS=OFF -DTOLVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$dest"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/pacote" >/dev/null
deb=$(ls -t "$build"/pacote/tolvera_*.deb | head -n1)
cp "$deb" "$dest/"
echo "$dest/$(basename "$deb")"
