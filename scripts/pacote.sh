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
# Debian's hardening flags (fortified calls, stack protector, read-only relocations
# bound at start), as any package of the distribution is built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DTOLVERA_BUILD_TESTS=OFF -DTOLVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$dest"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/pacote" >/dev/null
deb=$(ls -t "$build"/pacote/tolvera_*.deb | head -n1)
cp "$deb" "$dest/"
echo "$dest/$(basename "$deb")"
