#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64) from Debian's qt6-base source package, at the version the
# Linux build uses, into a cached prefix: Core, Gui, Widgets and Test, the Windows platform plugin
# and the Windows styles, as DLLs. The build machine's own Qt supplies the host tools (moc, uic, rcc).
# The last line on stdout is the prefix; everything else goes to stderr and to a log.
#   cmake ... -DTRONDEL_WIN_QT="$(scripts/winqt.sh)"
# About half an hour on two cores the first time; the prefix is kept in TRONDEL_CACHE
# (default ~/.cache/trondel), like the other Windows dependencies (scripts/windeps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec 3>&1 1>&2 # fd 3: the one line the caller reads

nome=winqt
. "$root/scripts/win-fontes.sh" qt6-base-dev qt6-base-dev-tools
patches=$root/scripts/winqt

declare -A want
read -r s v < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' qt6-base-dev)
want[$s]=$v
fetch qt6-base
ver=$(basename "${dsc[qt6-base]}" .dsc | sed 's/^qt6-base_//')

# The cross build's own toolchain file: the program's (cmake/mingw-w64.cmake) may change without
# this prefix being rebuilt.
toolchain_qt() {
  cat <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libstdc++, libgcc and winpthread linked into each DLL, as into the programs: no compiler DLL ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
EOF
}

key=$(
  echo "qt6-base $ver"
  dpkg-query -W -f='${Version}\n' qt6-base-dev-tools # the host tools the build runs
  $triplet-gcc-posix --version
  $triplet-g++-posix --version
  $triplet-ld --version | head -n1
  cmake --version | head -n1
  cat "$0"
  [ ! -d "$patches" ] || find "$patches" -type f -print0 | sort -z | xargs -0 cat
)
key=$(echo "$key" | sha256sum | cut -c1-12)
prefix=$cache/qt6-win64-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix" >&3
  exit 0
fi

# Installed straight into the prefix (Qt's CMake files name it), which only counts once .complete
# is there. The build folder's name stays the same from key to key, for ccache.
work=$cache/qt6-win64-work
log=$cache/qt6-win64-$key.log
rm -rf "$prefix" "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
start=$SECONDS
say "building Qt $ver for Windows (about half an hour on two cores); log: $log"
{
  dpkg-source -x "${dsc[qt6-base]}" "$work/src" >/dev/null
  for p in "$patches"/*.patch; do patch -d "$work/src" -p1 <"$p"; done
  toolchain_qt >"$work/toolchain.cmake"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  off=()
  for f in opengl dbus sql network printsupport concurrent xml icu vulkan jpeg gif \
    system_zlib system_pcre2 system_harfbuzz system_freetype system_png system_doubleconversion \
    system_jpeg; do
    off+=("-DFEATURE_$f=OFF")
  done
  # Debian's source leaves out the Wintab headers (src/3rdparty/wintab): no tablet input.
  off+=(-DFEATURE_tabletevent=OFF)
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON "${off[@]}"
  say "configured in $((SECONDS - start)) s"
  cmake --build "$work/build" -j "$jobs"
  cmake --install "$work/build"
} >"$log" 2>&1 || {
  tail -n 30 "$log" | sed 's/^/  | /'
  say "building Qt $ver failed; its log: $log"
  rm -rf "$prefix"
  exit 1
}
for m in Core Gui Widgets Test; do
  [ -f "$prefix/bin/Qt6$m.dll" ] || { say "Qt6$m.dll was not built; log: $log"; exit 1; }
done
[ -f "$prefix/plugins/platforms/qwindows.dll" ] || { say "the Windows platform plugin was not built; log: $log"; exit 1; }
touch "$prefix/.complete"
say "built in $((SECONDS - start)) s"
echo "$prefix" >&3
