#!/usr/bin/env bash
# The Windows installer: build-win64/Trondel-<version>-setup.exe (NSIS), its SHA-256 printed and kept
# beside it. Then, unless --sem-testes, the window's tests under Wine and the installer tried as a user
# would (tests/windows/janela-instalada.sh), which also renews the screenshots in docs/.
#   scripts/instalador-windows.sh [--sem-testes]
# Builds what it needs: the libraries and Qt for Windows from Debian's sources (cached under
# ~/.cache/trondel; Qt takes about 40 minutes the first time on two cores), the window and the command
# line, and the Linux build the tests compare with.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
testes=1
case "${1:-}" in
--sem-testes) testes=0 ;;
"") ;;
*) echo "Uso: scripts/instalador-windows.sh [--sem-testes]" >&2; exit 2 ;;
esac
scripts/deps.sh nsis wine wine64 xvfb xauth xdotool x11-apps x11-utils netpbm
prefixo=$(scripts/windeps.sh | tail -n 1)
qt=$(scripts/winqt.sh | tail -n 1)
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
win=$root/build-win64
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTRONDEL_WIN_PREFIX="$prefixo" -DTRONDEL_WIN_QT="$qt" -DTRONDEL_JANELA=ON -DCMAKE_BUILD_TYPE=Release \
  "${launcher[@]}" >/dev/null
cmake --build "$win" -j "$(nproc)"

# --- what the installer holds, laid out as installed ---
versao=$(sed -n 's/^project(Trondel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
origem=$win/instalador
rm -rf "$origem"
mkdir -p "$origem"
# The window and what the build put beside it (cmake/QtWindows.cmake), then the command line.
(cd "$win/src/app" && cp -r trondel.exe ./*.dll qt.conf platforms styles translations "$origem/")
cp "$win/src/cli/trondel-cli.exe" packaging/windows/trondel.ico "$origem/"
for f in "$origem"/*.exe "$origem"/*.dll "$origem"/*/*.dll; do x86_64-w64-mingw32-strip "$f"; done
# Texts for Notepad: Windows line ends.
sed 's/\r\?$/\r/' packaging/connection.conf.exemplo >"$origem/connection.conf.exemplo"
sed 's/\r\?$/\r/' packaging/windows/LEIA-ME.txt >"$origem/LEIA-ME.txt"
# Only Windows' own DLLs beside what we ship.
for f in "$origem"/*.exe "$origem"/*.dll "$origem"/*/*.dll; do
  x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'
done | sort -u | grep -viE '^(qt6(core|gui|widgets)\.dll|api-ms-win-.*|(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|ws2_32|crypt32|bcrypt|shlwapi|comdlg32|imm32|winmm|version|dwmapi|uxtheme|netapi32|userenv|wtsapi32|mpr|setupapi|authz|d3d9|dxgi|d3d11|d2d1|dwrite|msvcrt|secur32|iphlpapi|rpcrt4|ntdll|winspool\.drv|comctl32|shcore|usp10)\.dll)$' &&
  { echo "instalador: the DLLs above are not Windows' own" >&2; exit 1; }

setup=$win/Trondel-$versao-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSAO="$versao" -DORIGEM="$origem" -DSAIDA="$setup" packaging/windows/trondel.nsi
(cd "$win" && sha256sum "$(basename "$setup")" | tee "$(basename "$setup").sha256")

if [ "$testes" = 1 ]; then
  . tests/windows/wine-lib.sh
  prepara_wine "$win/wineprefix"
  # The window's tests draw on a display of their own.
  tela=:$((500 + RANDOM % 400))
  Xvfb "$tela" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  (export DISPLAY=$tela && cd "$win" && ctest --output-on-failure -j "$(nproc)")
  kill "$xvfb"
  trap - EXIT
  lin=$root/build
  if [ ! -x "$lin/src/cli/trondel-cli" ] || [ ! -x "$lin/tools/trondel-demo" ]; then
    cmake -S . -B "$lin" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  fi
  cmake --build "$lin" -j "$(nproc)" --target trondel-cli trondel-demo trondel-sefaz-standin
  tests/windows/janela-instalada.sh "$lin" "$setup"
fi
echo "Instalador: $setup"
