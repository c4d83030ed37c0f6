#!/usr/bin/env bash
# The Debian package: installs what the build needs, builds the two programs and their manual pages
# (none of the tests or tools), and packs build/trondel_<version>_amd64.deb. Safe to run again.
#   BUILD_DIR                     build folder (default: build, the one scripts/run.sh uses)
#   TRONDEL_PACKAGE_MAINTAINER    "Name <e-mail>" for the package's Maintainer field
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
build=$(realpath -m "${BUILD_DIR:-build}")
opcoes=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  opcoes+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ -n "${TRONDEL_PACKAGE_MAINTAINER:-}" ]; then
  opcoes+=("-DTRONDEL_PACKAGE_MAINTAINER=$TRONDEL_PACKAGE_MAINTAINER")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opcoes[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target pacote
versao=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/trondel_${versao}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "o pacote não foi gerado em $build" >&2; exit 1; }
echo "Pacote: $deb"
