#!/usr/bin/env bash
# The Windows build of trondel-cli and its tests under Wine (called by scripts/test.sh, or alone):
#   scripts/test-windows.sh [LINUX_BUILD]
# builds the dependencies from Debian's sources once (scripts/windeps.sh, cached under
# ~/.cache/trondel), cross-builds with mingw-w64 into build-win64, runs the platform tests under Wine,
# then tests/windows/e2e.sh against the peers and the archive of the Linux build (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
lin=$(realpath -m "${1:-build}")
scripts/deps.sh wine wine64 # Wine runs what mingw-w64 builds
win=$root/build-win64
prefixo=$(scripts/windeps.sh | tail -n 1)
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTRONDEL_WIN_PREFIX="$prefixo" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$win" -j "$(nproc)"

. tests/windows/wine-lib.sh
prepara_wine "$win/wineprefix"
(cd "$win" && ctest --output-on-failure)
# The peers, the demo and the Linux program the archive is compared with.
if [ ! -x "$lin/src/cli/trondel-cli" ] || [ ! -x "$lin/tools/trondel-demo" ]; then
  cmake -S . -B "$lin" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$lin" -j "$(nproc)" --target trondel-cli trondel-demo trondel-sefaz-standin
tests/windows/e2e.sh "$lin" "$win"
