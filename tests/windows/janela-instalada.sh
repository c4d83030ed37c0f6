#!/usr/bin/env bash
# The installer tried as a pharmacy would, under Wine and Xvfb, in a new Wine prefix:
#   tests/windows/janela-instalada.sh LINUX_BUILD SETUP_EXE
# installs silently into Program Files; starts the installed window without settings, then with a wrong
# password (the connection dialog each time, the second one mended by keystrokes); searches the demo
# month, marks every row and exports with keystrokes; compares the archive entry by entry with the Linux
# build's; upgrades and uninstalls silently, keeping the settings. The screenshots of the window and of
# the connection dialog go to docs/. Everything else is made beside SETUP_EXE, in instalado/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lin=$(cd "${1:?Linux build folder}" && pwd)
setup=$(realpath "${2:?installer}")
cd "$root"
cli=$lin/src/cli/trondel-cli
for f in "$setup" "$cli" "$lin/tools/trondel-demo" "$lin/tools/trondel-sefaz-standin"; do
  [ -e "$f" ] || { echo "janela-instalada: $f is missing (build it first)" >&2; exit 1; }
done

work=$(dirname "$setup")/instalado
rm -rf "$work"
mkdir -p "$work"
. "$root/tests/windows/wine-lib.sh"
. "$root/scripts/demo-lib.sh"
prepara_wine "$work/wineprefix" # a machine that never saw Trondel
. "$root/tests/windows/pares-lib.sh"

# A display of its own for the window; no window manager, so focus is given by hand.
tela=:$((90 + RANDOM % 400))
Xvfb "$tela" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
para() {
  kill "$xvfb" 2>/dev/null || true
  para_pares
}
trap "${E2E_MANTER:+:} para" EXIT
export DISPLAY=$tela
for _ in $(seq 1 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

sobe_pares trondel_lin trondel_win
mesmo() { printf '%s' "$1"; }
configura "$work/lin" trondel_lin mesmo
printf '[paths]\r\nraiz_drives=%s\r\n' "$work/unidades" >>"$work/lin/sistema_vek.ini"
# The Windows user's settings folder (%APPDATA%\Trondel): sistema_vek.ini alone; the dialog makes
# connection.conf.
usuario_wine=$(id -un)
# Wine links the profile's Desktop to the Unix home; a Windows profile has a folder of its own there
# (reached through the link, the file's volume would be the one Wine maps the home to).
mesa=$WINEPREFIX/drive_c/users/$usuario_wine/Desktop
rm -f "$mesa"
mkdir -p "$mesa"
appdata=$WINEPREFIX/drive_c/users/$usuario_wine/AppData/Roaming/Trondel
configura "$appdata" "" caminho_windows
programa="$WINEPREFIX/drive_c/Program Files/Trondel"

# --- the silent install ---
wine "$setup" /S
wineserver -w
confere "instalado em Program Files" test -f "$programa/trondel.exe"
confere "linha de comando instalada" test -f "$programa/trondel-cli.exe"
confere "atalho no menu Iniciar" \
  test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Trondel.lnk"
chave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trondel'
confere "na lista de programas instalados" sh -c "wine reg query '$chave' /v UninstallString 2>/dev/null | grep -q desinstalar.exe"

# --- keystrokes ---
# janela TÍTULO: the id of the visible window with that title (a regular expression), within ESPERA
# seconds (60).
janela() {
  local id
  for _ in $(seq 1 $((${ESPERA:-60} * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) && [ -n "$id" ] && {
      echo "$id"
      return 0
    }
    sleep 0.1
  done
  echo "janela-instalada: no window \"$1\" within ${ESPERA:-60} s" >&2
  captura_tela "$work/sem-janela.png"
  return 1
}
foca() {
  xdotool mousemove --window "$1" 20 20 windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}
tecla() { xdotool key --delay 80 "$@"; sleep 0.3; }
digita() { xdotool type --delay 20 -- "$1"; }
captura() { xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"; }
captura_tela() { xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng >"$1" || true; }
# inicia: the installed window, as the Start-menu entry starts it, with the demo month asked for.
inicia() {
  (cd "$programa" && wine trondel.exe --filial "$filial" --de "$de" --ate "$ate") >>"$work/janela.log" 2>&1 &
  pid_janela=$!
}
termina_em() { # SECONDS: the window's process ended within that time
  local i
  for i in $(seq 1 $(($1 * 10))); do
    kill -0 "$pid_janela" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# --- no connection.conf: the dialog; cancelled, the program ends ---
inicia
d=$(janela '^Configurar conexão$')
passou "sem connection.conf, o quadro de conexão"
foca "$d"
tecla Escape
confere "cancelado, o programa termina" termina_em 30

# --- a wrong password: the dialog says so; mended with keystrokes, the window opens ---
conexao trondel_win | sed "s/^Senha=.*/Senha=$(hex errada)\r/" >"$appdata/connection.conf"
inicia
d=$(janela '^Configurar conexão$')
passou "senha errada, o quadro de conexão"
foca "$d"
tecla alt+e
digita "$TRONDEL_DB_PASSWORD"
tecla alt+t
sleep 2
captura "$d" "$root/docs/conexao-windows.png"
tecla alt+g
j=$(janela '^Trondel$')
confere "connection.conf gravado com a senha certa" grep -q "^Senha=$(hex "$TRONDEL_DB_PASSWORD")" "$appdata/connection.conf"
confere "nenhuma senha às claras" sh -c "! grep -q '$TRONDEL_DB_PASSWORD' '$appdata/connection.conf'"

# --- the month listed at start, every row marked (F6), exported ---
foca "$j"
sleep 3 # the search the start options ask for
captura "$j" "$root/docs/janela-windows.png"
tecla F6
# A key may come while the window is still busy with the marking: asked again until the dialog shows.
s=
for _ in 1 2 3; do
  tecla alt+m
  s=$(ESPERA=10 janela '^Escolha a pasta' 2>/dev/null) && break
  foca "$j"
done
[ -n "$s" ] || s=$(janela '^Escolha a pasta')
# The folder and name offered are the user's desktop and the archive's name: Enter takes them.
foca "$s"
tecla Return
# The end of the export is a message box; its Enter closes it.
m=$(ESPERA=300 janela '^(Informa|Alerta|Erro)') && captura "$m" "$work/fim.png" && foca "$m" && tecla Return
# Esc closes the window once it is idle again (the export searches anew at its end).
fechou=0
for _ in 1 2 3; do
  foca "$j"
  tecla Escape
  if termina_em 10; then fechou=1 && break; fi
done
confere "Esc fecha a janela" [ "$fechou" = 1 ]
[ "$fechou" = 1 ] || { wineserver -k; wineserver -w; }

mkdir -p "$work/saida-lin"
"$cli" --dir "$work/lin" exportar --filial "$filial" --de "$de" --ate "$ate" --destino "$work/saida-lin" \
  >"$work/exportar.lin" 2>&1 || true
zip_lin=$(ls "$work/saida-lin"/XMLs_*.zip)
zip_win=$(ls "$mesa"/XMLs_*.zip 2>/dev/null || true)
confere "arquivo exportado pela janela instalada" [ -n "$zip_win" ]
[ -z "$zip_win" ] || {
  confere "arquivo com o mesmo nome do Linux" [ "$(basename "$zip_lin")" = "$(basename "$zip_win")" ]
  confere "entradas iguais às do Linux, nome a nome e byte a byte" \
    python3 tests/windows/compara_zip.py "$zip_lin" "$zip_win"
}

# --- upgrade and uninstall keep the settings ---
cp "$appdata/connection.conf" "$work/connection.conf.antes"
touch "$appdata/consultas_sefaz.log"
wine "$setup" /S
wineserver -w
confere "atualizar mantém connection.conf" cmp -s "$appdata/connection.conf" "$work/connection.conf.antes"
wine "$programa/desinstalar.exe" /S
wineserver -w
sleep 2 # the uninstaller works on from a copy of itself
confere "desinstalado: programa removido" test ! -e "$programa/trondel.exe"
confere "desinstalado: fora da lista de programas" sh -c "! wine reg query '$chave' >/dev/null 2>&1"
confere "desinstalar mantém as configurações e o registro de consultas" \
  test -f "$appdata/connection.conf" -a -f "$appdata/sistema_vek.ini" -a -f "$appdata/consultas_sefaz.log"

if [ "$falhas" -gt 0 ]; then
  echo "janela-instalada: $falhas verificação(ões) falharam; veja $work" >&2
  exit 1
fi
echo "janela-instalada: tudo certo sob o Wine."
