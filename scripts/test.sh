#!/usr/bin/env bash
# Installs dependencies, builds, and runs every test against a private MariaDB,
# first in a plain build, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
jobs=$(nproc)

run() { # build-dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The database fixture starts and stops the server; the trap covers an interrupted run.
  trap 'tools/testdb.sh stop "$dir/testdb" >/dev/null 2>&1 || true' EXIT
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
  tools/testdb.sh stop "$dir/testdb"
  trap - EXIT
}

run build
if [ "${TRONDEL_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run build-asan -DTRONDEL_SANITIZE=ON
fi
echo "All tests passed."
