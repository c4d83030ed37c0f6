#!/usr/bin/env bash
# The Windows command line as one archive: build-win64/trondel-cli-<version>-win64.zip with the program,
# its manual page as text and the README, and its SHA-256 (also in the .sha256 file beside it).
#   scripts/pacote-windows.sh
# Builds what it needs: the dependencies (cached), the Windows program and the manual page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh zip man-db
prefixo=$(scripts/windeps.sh | tail -n 1)
win=$root/build-win64
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTRONDEL_WIN_PREFIX="$prefixo" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j "$(nproc)" --target trondel-cli
versao=$(sed -n 's/^project(Trondel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ano=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y)
nome=trondel-cli-$versao-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$nome"
x86_64-w64-mingw32-strip -o "$stage/$nome/trondel-cli.exe" "$win/src/cli/trondel-cli.exe"
# The manual page as plain text with Windows line ends, and the README.
sed -e "s/@PROJECT_VERSION@/$versao/g" -e "s/@TRONDEL_ANO@/$ano/g" packaging/trondel-cli.1.in >"$stage/pagina.1"
MANWIDTH=80 man -l -E UTF-8 "$stage/pagina.1" 2>/dev/null | col -bx | sed 's/$/\r/' >"$stage/$nome/trondel-cli.txt"
sed 's/$/\r/' README.md >"$stage/$nome/README.md"
zip_final=$win/$nome.zip
rm -f "$zip_final"
(cd "$stage" && TZ=UTC zip -q -X -r "$zip_final" "$nome")
(cd "$win" && sha256sum "$nome.zip" | tee "$nome.zip.sha256")
