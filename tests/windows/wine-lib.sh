# Wine for the Windows tests (sourced): a private prefix, quiet, without the Mono and Gecko installers.

# prepara_wine PREFIX: exports WINEPREFIX and makes the prefix once (about 15 s).
prepara_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # No window of its own for the console programs, and no display needed.
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    # The window's font as Windows has it: Arial's metric twin from the build machine.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
    wineserver -w
  fi
}

# caminho_windows PATH: the same file as Wine's programs name it (drive Z: is the root folder).
caminho_windows() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}
