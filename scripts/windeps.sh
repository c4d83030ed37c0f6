#!/usr/bin/env bash
# Builds the libraries trondel needs for 64-bit Windows (mingw-w64), static and Release, from Debian's
# own source packages at the versions the Linux build uses, into a cached prefix. The last line on
# stdout is the prefix; everything else goes to stderr and to logs.
#   cmake ... -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTRONDEL_WIN_PREFIX="$(scripts/windeps.sh)"
# TRONDEL_CACHE (default ~/.cache/trondel) holds the prefixes, the downloaded sources and the logs.
# When apt no longer serves the installed version of a source, the newest one it serves is built,
# with a warning; TRONDEL_WINDEPS_EXACT=1 makes that an error instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec 3>&1 1>&2 # fd 3: the one line the caller reads

nome=windeps
. "$root/scripts/win-fontes.sh"
patches=$root/scripts/windeps

# Source package of each library, as the Linux build has it installed.
devpkgs=(zlib1g-dev libdeflate-dev libssl-dev libcurl4-openssl-dev libxml2-dev libxmlsec1-dev
  libmariadb-dev libpugixml-dev libgtest-dev libzip-dev)
declare -A want
for p in "${devpkgs[@]}"; do
  read -r s v < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$p")
  want[$s]=$v
done

pkgs=(zlib libdeflate openssl curl libxml2 xmlsec1 mariadb pugixml googletest libzip)
for p in "${pkgs[@]}"; do fetch "$p"; done
ver() { basename "${dsc[$1]}" .dsc | sed "s/^$1_//"; }

# --- The cache key: versions, toolchain, and how they are built -------------------------------
key=$(
  for p in "${pkgs[@]}"; do echo "$p $(ver "$p")"; done
  $triplet-gcc-posix --version
  $triplet-g++-posix --version
  $triplet-ld --version | head -n1
  cmake --version | head -n1
  cat "$0" "$toolchain"
  [ ! -d "$patches" ] || find "$patches" -type f -print0 | sort -z | xargs -0 cat
)
key=$(echo "$key" | sha256sum | cut -c1-12)
prefix=$cache/win64-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix" >&3
  exit 0
fi

# --- Build ---------------------------------------------------------------------------------------
# The prefix the libraries are built against and installed into, renamed when complete. Its name
# and the build folder's stay the same from key to key, so that ccache finds what an earlier build
# compiled (the lock says no other run uses them; anything there is an interrupted run's).
stage=$cache/win64-stage
work=$cache/win64-work
logs=$cache/logs-win64-$key
rm -rf "$stage" "$work" "$logs"
mkdir -p "$stage" "$work" "$logs"
trap 'rm -rf "$stage" "$work"' EXIT
export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_PATH="" PKG_CONFIG_SYSROOT_DIR=""
launcher=()
if command -v ccache >/dev/null; then
  launcher=(ccache)
  # Takes the compiler's dependency list instead of running the preprocessor again: a compilation
  # ccache has not seen costs no more than without it.
  export CCACHE_DEPEND=1
fi
# For the builds without the toolchain file.
export CC="${launcher[*]} $triplet-gcc-posix" CXX="${launcher[*]} $triplet-g++-posix"

unpack() { # pkg dir: Debian's source with Debian's patches applied
  dpkg-source -x "${dsc[$1]}" "$2" >/dev/null
}

# .pc files that name their own folder, with what a static link needs in Libs, Requires and Cflags:
# consumers use plain pkg-config (CMake's pkg_check_modules) and get a complete static link line.
declare -A pcs=([zlib]=zlib [libdeflate]=libdeflate [openssl]="libcrypto libssl openssl" [curl]=libcurl
  [libxml2]=libxml-2.0 [xmlsec1]="xmlsec1 xmlsec1-openssl" [mariadb]=libmariadb [pugixml]=pugixml
  [googletest]="gtest gtest_main gmock gmock_main" [libzip]=libzip)
fold_pc() { # pkg: its .pc files (only its own: the other lane may be installing)
  local n f
  for n in ${pcs[$1]}; do
    f=$stage/lib/pkgconfig/$n.pc
    awk -v stage="$stage" '
      function lit(s, from, to,   i, r) { # replace every literal "from" in s by "to"
        r = ""
        while ((i = index(s, from)) > 0) { r = r substr(s, 1, i - 1) to; s = substr(s, i + length(from)) }
        return r s
      }
      NR == 1 { print "prefix=${pcfiledir}/../.." }
      /^prefix=/ { next }
      { $0 = lit(lit($0, stage "/lib/pkgconfig/../..", "${prefix}"), stage, "${prefix}") }
      /^(Libs|Libs\.private|Requires|Requires\.private|Cflags|Cflags\.private):/ {
        k = substr($0, 1, index($0, ":") - 1); v = substr($0, index($0, ":") + 1)
        sub(/\.private$/, "", k)
        if (k == "Requires") { gsub(/^[ ,]+|[ ,]+$/, "", v); if (v != "") f[k] = f[k] (f[k] != "" ? ", " : "") v }
        else f[k] = f[k] v
        if (!(k in order)) { order[k] = ++n; names[n] = k }
        next
      }
      { print }
      END {
        for (i = 1; i <= n; i++) {
          v = f[names[i]]; gsub(/  +/, " ", v); sub(/^ */, " ", v); sub(/ *$/, "", v)
          if (v != " " && v != "") print names[i] ":" v
        }
      }
    ' "$f" >"$f.tmp"
    mv "$f.tmp" "$f"
  done
}

cmake_pkg() { # srcdir builddir cmake-args...: configure, build and install with the toolchain file
  local s=$1 b=$2
  shift 2
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTRONDEL_WIN_PREFIX="$stage" \
    -DCMAKE_C_COMPILER_LAUNCHER="${launcher[*]}" -DCMAKE_CXX_COMPILER_LAUNCHER="${launcher[*]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "$@"
  say "configured ($SECONDS s since the start)"
  cmake --build "$b" -j "$jobs"
  cmake --install "$b"
}

build_zlib() {
  local s=$work/zlib
  unpack zlib "$s"
  (cd "$s" && CHOST=$triplet CFLAGS=-O2 ./configure --static --prefix="$stage" && make -j "$jobs" libz.a &&
    make install)
}

build_libdeflate() {
  local s=$work/libdeflate
  unpack libdeflate "$s"
  # Only the static library (named libdeflatestatic.lib for Windows), installed under the usual name.
  make -C "$s" -j "$jobs" CC="$CC" AR=$triplet-ar CFLAGS=-O2 DISABLE_SHARED=1 libdeflatestatic.lib
  install -D -m644 "$s/libdeflatestatic.lib" "$stage/lib/libdeflate.a"
  install -D -m644 "$s/libdeflate.h" "$stage/include/libdeflate.h"
  sed -e "s|@PREFIX@|$stage|" -e "s|@LIBDIR@|\${prefix}/lib|" -e "s|@INCDIR@|\${prefix}/include|" \
    -e "s|@VERSION@|$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' "$s/libdeflate.h")|" \
    "$s/libdeflate.pc.in" >"$stage/lib/pkgconfig/libdeflate.pc"
}

build_openssl() {
  local s=$work/openssl
  unpack openssl "$s"
  # The folders OpenSSL reads its configuration (and would load engines and modules) from are
  # compiled in; left at the build's own prefix they would name a folder any Windows user can
  # create (\root\... on the current drive). These are the admin-only defaults of Windows builds.
  local dirs=(OPENSSLDIR="C:/Program Files/Common Files/SSL" ENGINESDIR="C:/Program Files/OpenSSL/lib/engines-3"
    MODULESDIR="C:/Program Files/OpenSSL/lib/ossl-modules")
  (cd "$s" && CFLAGS=-O2 AR=$triplet-ar RANLIB=$triplet-ranlib RC=$triplet-windres ./Configure mingw64 \
    --prefix="$stage" --libdir=lib no-shared no-module no-tests &&
    make -j "$jobs" "${dirs[@]}" build_libs && make "${dirs[@]}" install_dev)
}

build_curl() {
  local s=$work/curl
  unpack curl "$s"
  local off=() p
  for p in DICT FILE FTP GOPHER IMAP LDAP LDAPS MQTT POP3 RTSP SMB TELNET TFTP; do off+=("-DCURL_DISABLE_$p=ON"); done
  # No CA bundle compiled in: a Linux path would be a folder any Windows user can create; the
  # program hands its CAs over (CURLOPT_CAINFO_BLOB).
  # No compiler warning flags probed (PICKY_COMPILER): three dozen configure checks fewer.
  cmake_pkg "$s" "$work/curl-build" -DPICKY_COMPILER=OFF -DBUILD_CURL_EXE=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_OPENSSL=ON -DCURL_USE_SCHANNEL=OFF -DCURL_ZLIB=ON -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DCURL_USE_GSSAPI=OFF -DENABLE_ARES=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none "${off[@]}"
  # CMake's libcurl.pc lists its dependencies by full path and leaves out CURL_STATICLIB.
  cat >"$stage/lib/pkgconfig/libcurl.pc" <<EOF
prefix=$stage
exec_prefix=\${prefix}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libcurl
Description: Library to transfer files with http, https, smtp and smtps
Version: $(sed -n 's/^#define LIBCURL_VERSION "\(.*\)"/\1/p' "$s/include/curl/curlver.h")
Requires.private: libssl, libcrypto, zlib
Libs: -L\${libdir} -lcurl
Libs.private: -lws2_32 -lcrypt32 -lbcrypt -ladvapi32
Cflags: -I\${includedir} -DCURL_STATICLIB
EOF
}

build_libxml2() {
  local s=$work/libxml2
  unpack libxml2 "$s"
  # No catalogs: a Windows build would read /etc/xml/catalog, that is \etc\xml\catalog on the
  # current drive, a folder any user can create.
  cmake_pkg "$s" "$work/libxml2-build" -DCMAKE_C_FLAGS=-DLIBXML_STATIC -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_CATALOG=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF
}

build_xmlsec1() {
  local s=$work/xmlsec1
  unpack xmlsec1 "$s"
  # Only pkg-config (the prefix's) finds libxml2 and OpenSSL: no searching the build machine's folders.
  (cd "$s" && ./configure --host=$triplet --prefix="$stage" CFLAGS="-O2 -DXMLSEC_STATIC" \
    --disable-shared --enable-static --disable-dependency-tracking --disable-folders-search \
    --disable-custom-configs --with-openssl --without-libxslt --without-nss --without-nspr \
    --without-gcrypt --without-gnutls --disable-mscrypto --disable-mscng --disable-crypto-dl \
    --disable-apps-crypto-dl --disable-apps --disable-docs --disable-mans --enable-soap &&
    make -j "$jobs" && make install)
  local f
  for f in "$stage"/lib/pkgconfig/xmlsec1*.pc; do
    grep -q XMLSEC_STATIC "$f" || sed -i 's/^Cflags:.*/& -DXMLSEC_STATIC/' "$f"
  done
}

build_mariadb() {
  local s=$work/mariadb orig
  # Only the client library of the server's big source: its own folder, if no Debian patch touches it.
  mkdir -p "$s"
  tar -xJf "$(dirname "${dsc[mariadb]}")"/mariadb_*.debian.tar.xz -C "$s" debian/patches
  if grep -qs '^+++ [^/]*/libmariadb/' "$s"/debian/patches/*; then
    rm -rf "$s"
    unpack mariadb "$s"
  else
    for orig in "$(dirname "${dsc[mariadb]}")"/mariadb_*.orig.tar.*; do
      case $orig in *.asc) ;; *) break ;; esac
    done
    tar -xf "$orig" -C "$s" --strip-components=1 --no-wildcards-match-slash --wildcards '*/libmariadb'
  fi
  # The plugins Debian's libmariadb has, built in; none loaded from a DLL. The compiled-in folders
  # name the usual Windows install, not this build's.
  local plugins=() p
  for p in CACHING_SHA2_PASSWORD SHA256_PASSWORD CLIENT_ED25519 DIALOG MYSQL_CLEAR_PASSWORD; do
    plugins+=("-DCLIENT_PLUGIN_$p=STATIC")
  done
  for p in AUTH_GSSAPI_CLIENT REMOTE_IO ZSTD REPLICATION; do plugins+=("-DCLIENT_PLUGIN_$p=OFF"); done
  plugins+=(-DCLIENT_PLUGIN_PVIO_SHMEM=STATIC) # Windows shared memory: no OFF offered
  cmake -S "$s/libmariadb" -B "$work/mariadb-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTRONDEL_WIN_PREFIX="$stage" -DCMAKE_C_COMPILER_LAUNCHER="${launcher[*]}" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_INSTALL_PREFIX=C:/Program Files/MariaDB/MariaDB Connector C 64-bit" \
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DWITH_SSL=OPENSSL -DWITH_EXTERNAL_ZLIB=ON -DWITH_CURL=OFF \
    -DWITH_UNIT_TESTS=OFF -DWITH_ICONV=OFF -DWITH_MSI=OFF "${plugins[@]}"
  cmake --build "$work/mariadb-build" -j "$jobs" --target mariadbclient
  cmake --install "$work/mariadb-build" --prefix "$stage" --component Development
  cat >"$stage/lib/pkgconfig/libmariadb.pc" <<EOF
prefix=$stage
includedir=\${prefix}/include/mariadb
libdir=\${prefix}/lib/mariadb

Name: libmariadb
Version: $(sed -n 's/^#define MARIADB_PACKAGE_VERSION "\(.*\)"/\1/p' "$stage/include/mariadb/mariadb_version.h")
Description: MariaDB Connector/C static library
Requires.private: libssl, libcrypto, zlib
Cflags: -I\${includedir}
Libs: -L\${libdir} -lmariadbclient
Libs.private: -lws2_32 -ladvapi32 -lkernel32 -lshlwapi -lcrypt32 -lbcrypt
EOF
}

build_pugixml() {
  unpack pugixml "$work/pugixml"
  cmake_pkg "$work/pugixml" "$work/pugixml-build" -DPUGIXML_BUILD_TESTS=OFF
}

build_googletest() {
  unpack googletest "$work/googletest"
  # GoogleTest's own Windows threading (the interface carries GTEST_HAS_PTHREAD=0 to consumers).
  cmake_pkg "$work/googletest" "$work/googletest-build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON
}

build_libzip() {
  unpack libzip "$work/libzip"
  cmake_pkg "$work/libzip" "$work/libzip-build" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_OPENSSL=ON -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  # Its .pc names OpenSSL and zlib by -l alone, without what a static libcrypto needs in turn.
  sed -i -E -e 's/ -lssl -lcrypto -lz//' -e '/^Libs.private:/a Requires.private: libcrypto, zlib' \
    "$stage/lib/pkgconfig/libzip.pc"
  grep -q '^Requires.private: libcrypto, zlib' "$stage/lib/pkgconfig/libzip.pc"
}

build() { # pkg: build it, its output in its log; a failure names both and ends the lane
  local t=$SECONDS
  [ ! -f "$work/.failed" ] || exit 1
  # In the background, so that set -e holds inside: it does not within a tested command.
  # (Hence build is never called as one either.)
  (
    "build_$1"
    fold_pc "$1"
  ) >"$logs/$1.log" 2>&1 &
  if ! wait $!; then
    touch "$work/.failed"
    tail -n 25 "$logs/$1.log" | sed 's/^/  | /'
    say "building $1 $(ver "$1") failed; its log: $logs/$1.log"
    exit 1
  fi
  touch "$work/.built-$1"
  say "$1 $(ver "$1"): $((SECONDS - t)) s"
}
after() { # pkg: wait until the other lane has built it
  while [ ! -f "$work/.built-$1" ]; do
    [ ! -f "$work/.failed" ] || exit 1
    sleep 1
  done
}

# Two lanes, so that one's serial steps (configure scripts, linking) leave the other the second core.
# OpenSSL then curl is the long one; the other builds what needs neither, then what needs OpenSSL.
start=$SECONDS
mkdir -p "$stage/lib/pkgconfig"
(
  build zlib
  build openssl
  build curl
) &
lane1=$!
(
  build libdeflate
  build pugixml
  build googletest
  build libxml2
  after openssl
  build xmlsec1
  after zlib
  build mariadb
  build libzip
) &
lane2=$!
ok=1
wait $lane1 || ok=0
wait $lane2 || ok=0
[ "$ok" = 1 ] || exit 1

# What a consumer does not use, and what names the build's own paths.
rm -rf "${stage:?}/bin" "$stage/share" "$stage"/lib/*.la "$stage"/lib/*Conf.sh
if grep -rlI --exclude='*.a' -F "$stage" "$stage"; then
  say "files above still name the build folder $stage"
  exit 1
fi
touch "$stage/.complete"
rm -rf "$prefix" "$logs"
mv "$stage" "$prefix"
say "built in $((SECONDS - start)) s"
echo "$prefix" >&3
