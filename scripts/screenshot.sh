#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window with the demo listing, drawn under Xvfb; and
# docs/salvar.png, docs/calendario.png, docs/progresso.png: the save dialog, the calendar and the progress
# box, in Portuguese under any locale;
# docs/relatorio.png: the archive's Relatorio.html for the demo month, drawn by headless Chromium (the
# Debian package chromium, installed here only for this picture).
# Builds what it needs, starts a private MariaDB with the demo database, stops it again at the end.
#   BUILD_DIR   build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/demo-lib.sh
scripts/deps.sh
build=${BUILD_DIR:-build}
filial=2
mes=2024-05 # a fixed month, so the picture does not change from run to run

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target trondel-captura trondel-demo trondel-cli -j "$(nproc)"
if ! command -v chromium >/dev/null; then
  s=""
  [ "$(id -u)" -eq 0 ] || s=sudo
  DEBIAN_FRONTEND=noninteractive $s apt-get install -y --no-install-recommends chromium
fi

work=$(mktemp -d /tmp/trondel-screenshot-XXXXXX)
trap 'tools/testdb.sh stop "$work/db" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
demo_banco "$work/db" "$build" "$filial" "$mes" >"$work/demo.log" 2>&1 || { cat "$work/demo.log" >&2; exit 1; }
app=$work/app
demo_configuracao "$app" "$filial"

mkdir -p docs
ultimo=$(date -d "$mes-01 +1 month -1 day" +%d)
LANG=C.UTF-8 LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/src/app/trondel-captura" --dir "$app" --filial "$filial" \
  --de "01/${mes#*-}/${mes%-*}" --ate "$ultimo/${mes#*-}/${mes%-*}" --saida docs/screenshot.png \
  --salvar docs/salvar.png --calendario docs/calendario.png --progresso docs/progresso.png

# The report of the demo month as the accountant opens it.
mkdir -p "$work/out" "$work/zip"
"$build/src/cli/trondel-cli" --dir "$app" exportar --filial "$filial" --de "$mes-01" --ate "$mes-$ultimo" \
  --sem-consulta --destino "$work/out" >"$work/export.log" 2>&1 || [ $? = 4 ] || { cat "$work/export.log" >&2; exit 1; }
unzip -q "$work"/out/XMLs_*.zip Relatorio.html -d "$work/zip"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
  --window-size=900,1180 --screenshot="$root/docs/relatorio.png" "file://$work/zip/Relatorio.html" 2>/dev/null
