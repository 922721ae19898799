#!/usr/bin/env bash
# Builds and starts TOLVERA from this checkout. Installs the Debian packages it
# needs when missing. The start itself (the private MariaDB server on a first run,
# its options --sem-exemplos, --banco-vazio and --recriar) is scripts/iniciar.sh,
# the same one the installed package runs as /usr/bin/tolvera.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

scripts/deps.sh build run

build=${TOLVERA_BUILD_DIR:-$top/build-release}
mkdir -p "$build"
# Two copies started together build one after the other, not over each other.
exec 7>"$build/.run.lock"
flock 7
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOLVERA_BUILD_TESTS=OFF -DTOLVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
exec 7>&-

TOLVERA_PROGRAM="$build/src/tolvera" exec scripts/iniciar.sh "$@"
