#!/usr/bin/env bash
# Receipts per second through the office's server over TLS: the office test's
# network namespaces, one station alone and then two at once, in the same run.
# Needs root (network namespaces) and a build with the tests.
#   bench/bench_office.sh [BUILD_FOLDER] [RECEIPTS_PER_STATION]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
exec bash "$top/tests/office/tst_office.sh" "$build/src/tolvera" "$build/tests/office_station" "$top" "${2:-500}"
