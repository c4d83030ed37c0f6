#!/usr/bin/env bash
# Installs dependencies, builds, and runs every test against a private MariaDB, first in a plain build,
# then the Windows build under Wine, then once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# and last the fuzz targets over their corpora.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh lintian # the package test checks the package with it
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  # Paths relative to the checkout, so a fresh clone elsewhere reuses what an earlier run compiled.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

run() { # build-dir target cmake-args...
  local dir=$1 target=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$target"
  # The database fixture starts and stops the server; the trap covers an interrupted run.
  trap 'tools/testdb.sh stop "$dir/testdb" >/dev/null 2>&1 || true' EXIT
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
  tools/testdb.sh stop "$dir/testdb"
  trap - EXIT
}

# Everything in the plain build (the programs must build too); only the tests under the sanitizers,
# at -O1: the sanitizers need no more, and it takes a quarter off their build. Both with line tables
# only (-g1): enough for every stack trace, and a fifth off each build.
run build all "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
# The Windows program, cross-built, and its tests under Wine against this build's peers and archive.
if [ "${TRONDEL_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/test-windows.sh build
fi
if [ "${TRONDEL_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run build-asan trondel_tests -DTRONDEL_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
fi
# Every parser of outside input, built with clang's libFuzzer: each corpus replayed, then a few seconds
# of fresh fuzzing per target (scripts/fuzz.sh; long runs are its own).
if [ "${TRONDEL_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/fuzz.sh --ci
fi
echo "All tests passed."
