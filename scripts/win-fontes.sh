# Sourced by scripts/windeps.sh and scripts/winqt.sh: the mingw-w64 compilers, the cache and its
# lock, and Debian's source packages fetched through apt. The caller sets root, nome (its name, for
# messages and the lock) and want[source package]=version before calling fetch; arguments are more
# Debian packages to install.
# The compilers, what unpacks and builds Debian sources, and what the caller names.
"$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
  dpkg-dev bzip2 xz-utils perl make "$@"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

cache=${TRONDEL_CACHE:-$HOME/.cache/trondel}
srccache=$cache/src
mkdir -p "$srccache"
exec 9>"$cache/$nome.lock"
# One run at a time; a second one waits, then finds the prefix made.
flock -n 9 || { echo "$nome: waiting for another run to finish"; flock 9; }

toolchain=$root/cmake/mingw-w64.cmake
triplet=x86_64-w64-mingw32
jobs=$(nproc)
say() { echo "$nome: $*"; }

# --- Sources, through apt only -----------------------------------------------------------------
index_fresh=0
source_index() { # once per run: deb-src entries for Debian's archive, and a fresh index
  [ "$index_fresh" = 1 ] && return
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ]; then
    grep -qE '^Types:.*deb-src' "$f" || $sudo sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
  elif ! grep -rqsE '^deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    grep -hsE '^deb[[:space:]].*debian\.org' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      sed 's/^deb /deb-src /' | $sudo tee /etc/apt/sources.list.d/trondel-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
  index_fresh=1
}

versions_desc() { # pkg: the versions the source index offers, newest first
  local v out=()
  for v in $(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u); do
    local i=${#out[@]}
    out+=("$v")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${out[i - 1]}" lt "$v"; do
      out[i]=${out[i - 1]}
      out[i - 1]=$v
      i=$((i - 1))
    done
  done
  printf '%s\n' "${out[@]}"
}

declare -A dsc
fetch() { # pkg: sets dsc[pkg] to the .dsc of the wanted version, or of the newest one apt still serves
  local pkg=$1 v d err c
  d=$srccache/${pkg}_${want[$pkg]}
  if [ ! -f "$d/.complete" ] && [ -f "$d.unavailable" ]; then
    # Chosen in an earlier run: the newest one downloaded then.
    v=""
    for c in "$srccache/${pkg}"_*/.complete; do
      [ -f "$c" ] || continue
      c=${c%/.complete}
      c=${c##*/"${pkg}"_}
      if [ -z "$v" ] || dpkg --compare-versions "$c" gt "$v"; then v=$c; fi
    done
    [ -z "$v" ] || d=$srccache/${pkg}_$v
  fi
  if [ ! -f "$d/.complete" ]; then
    source_index
    for v in "${want[$pkg]}" $(versions_desc "$pkg"); do
      d=$srccache/${pkg}_$v
      [ ! -f "$d.unavailable" ] || continue
      [ ! -f "$d/.complete" ] || break
      rm -rf "$d.part"
      mkdir -p "$d.part"
      if err=$(cd "$d.part" && apt-get source --download-only -qq "$pkg=$v" 2>&1); then
        touch "$d.part/.complete"
        mv "$d.part" "$d"
        break
      fi
      echo "$err" | grep -v 'unsandboxed' || true
      rm -rf "$d.part"
      # Only an archive that no longer has the version (the index is fresh) rules it out for good.
      if echo "$err" | grep -qE ' 404 |Can not find version'; then touch "$d.unavailable"; fi
    done
    [ -f "$d/.complete" ] || { say "no source of $pkg to download (wanted ${want[$pkg]})"; exit 1; }
  fi
  if [ "$d" != "$srccache/${pkg}_${want[$pkg]}" ]; then
    [ "${TRONDEL_WINDEPS_EXACT:-0}" != 1 ] || { say "apt no longer serves $pkg ${want[$pkg]}"; exit 1; }
    say "WARNING: apt no longer serves $pkg ${want[$pkg]} (the one installed); using ${d##*/"${pkg}"_}"
  fi
  dsc[$pkg]=$(echo "$d"/*.dsc)
}

