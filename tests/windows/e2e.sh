#!/usr/bin/env bash
# trondel-cli.exe under Wine, end to end, against the build machine's peers: a private MariaDB over TCP
# on 127.0.0.1, the tax-authority stand-in over mutual TLS and the mail stand-in. What the Windows
# program does is checked against what the Linux build does on an identical database.
#   tests/windows/e2e.sh LINUX_BUILD WINDOWS_BUILD
# The Linux build gives the peers, the demo generator and trondel-cli; the Windows build the program.
# Everything is made under WINDOWS_BUILD/e2e, Wine's prefix included (WINDOWS_BUILD/wineprefix).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lin=$(cd "${1:?Linux build folder}" && pwd)
win=$(cd "${2:?Windows build folder}" && pwd)
cd "$root"
exe=$win/src/cli/trondel-cli.exe
cli=$lin/src/cli/trondel-cli
for f in "$exe" "$cli" "$lin/tools/trondel-demo" "$lin/tools/trondel-sefaz-standin"; do
  [ -x "$f" ] || { echo "e2e: $f is missing (build it first)" >&2; exit 1; }
done

work=$win/e2e
rm -rf "$work"
mkdir -p "$work"
. "$root/tests/windows/wine-lib.sh"
. "$root/scripts/demo-lib.sh"
prepara_wine "$win/wineprefix"

. "$root/tests/windows/pares-lib.sh"
smtp_pid=
para() {
  [ -z "$smtp_pid" ] || kill "$smtp_pid" 2>/dev/null || true
  para_pares
}
trap "${E2E_MANTER:+:} para" EXIT

# --- the peers and two identical demo back offices, one for each build ---
sobe_pares trondel_lin trondel_win trondel_morto

mesmo() { printf '%s' "$1"; }
configura "$work/lin" trondel_lin mesmo
printf '[paths]\r\nraiz_drives=%s\r\n' "$work/unidades" >>"$work/lin/sistema_vek.ini"
configura "$work/win" trondel_win caminho_windows
configura "$work/morto" trondel_morto caminho_windows

lin_cli() { "$cli" --dir "$work/lin" "$@"; }
win_cli() { wine "$exe" --dir "$(caminho_windows "$work/$1")" "${@:2}"; }
sem_cr() { tr -d '\r'; }
# No run's folder left in the work folder (its lock file .trava stays, as on Linux).
sem_execucoes() { [ -z "$(ls -A "$1/temp_Trondel" 2>/dev/null | grep -vx '.trava')" ]; }

# --- the same answers ---
confere "--version igual" [ "$(lin_cli --version)" = "$(win_cli win --version | sem_cr)" ]
lin_cli filiais >"$work/filiais.lin"
win_cli win filiais | sem_cr >"$work/filiais.win"
confere "filiais igual, com acentos em UTF-8" cmp -s "$work/filiais.lin" "$work/filiais.win"
grep -q 'Farmácia' "$work/filiais.win" || falhou "filiais sem 'Farmácia': $(head -3 "$work/filiais.win")"
lin_cli listar --filial $filial --de $de --ate $ate --formato json >"$work/listar.lin"
win_cli win listar --filial $filial --de $de --ate $ate --formato json | sem_cr >"$work/listar.win"
confere "listar --formato json igual" cmp -s "$work/listar.lin" "$work/listar.win"
confere "erro de uso: mesma mensagem e código 2" [ \
  "$(lin_cli listar --filial $filial --de 31/02/2024 --ate $ate 2>&1 >/dev/null; echo "código $?")" = \
  "$(win_cli win listar --filial $filial --de 31/02/2024 --ate $ate 2>&1 >/dev/null | sem_cr; echo "código $?")" ]

# --- the demo month's export, cancellations recovered from the stand-in on each side ---
mkdir -p "$work/saida-lin" "$work/saida-win"
lin_status=0 win_status=0
lin_cli exportar --filial $filial --de $de --ate $ate --destino "$work/saida-lin" >"$work/exportar.lin" 2>&1 ||
  lin_status=$?
win_cli win exportar --filial $filial --de $de --ate $ate --destino "$(caminho_windows "$work/saida-win")" \
  >"$work/exportar.win" 2>&1 || win_status=$?
confere "exportar: mesmo código ($lin_status)" [ "$lin_status" = "$win_status" ]
zip_lin=$(ls "$work/saida-lin"/XMLs_*.zip) zip_win=$(ls "$work/saida-win"/XMLs_*.zip)
confere "arquivo com o mesmo nome" [ "$(basename "$zip_lin")" = "$(basename "$zip_win")" ]
confere "entradas iguais, nome a nome e byte a byte" python3 tests/windows/compara_zip.py "$zip_lin" "$zip_win"
confere "cancelamentos recuperados pela SEFAZ simulada (TLS mútuo)" \
  grep -q 'cancelamento(s) sem XML recuperado(s) da SEFAZ' "$work/exportar.win"
confere "mensagens iguais, acentos inclusos" diff <(sed "s#$work/saida-lin/##" "$work/exportar.lin") \
  <(sem_cr <"$work/exportar.win" | sed 's#Z:[/\\].*[/\\]saida-win[/\\]##')
confere "nada deixado na pasta de trabalho" sem_execucoes "$work/win"

# --- the tax authority's status ---
win_cli win sefaz status | sem_cr >"$work/status.win" || true
confere "sefaz status em operação" grep -q '^cStat: *107' "$work/status.win"

# --- two exports at once into one folder: both finish, and the archive is whole ---
mkdir -p "$work/duas"
win_cli win exportar --filial $filial --de $de --ate $ate --destino "$(caminho_windows "$work/duas")" \
  >"$work/duas.1" 2>&1 &
um=$!
dois=0 primeiro=0
win_cli win exportar --filial $filial --de $de --ate $ate --destino "$(caminho_windows "$work/duas")" \
  >"$work/duas.2" 2>&1 || dois=$?
wait "$um" || primeiro=$?
confere "duas exportações ao mesmo tempo: as duas terminam ($primeiro, $dois)" \
  [ "$primeiro/$dois" = "$lin_status/$lin_status" ]
confere "duas exportações ao mesmo tempo: arquivo inteiro" \
  python3 tests/windows/compara_zip.py "$zip_lin" "$work/duas/$(basename "$zip_lin")"
confere "duas exportações: nada deixado" sem_execucoes "$work/win"
confere "duas exportações: nenhum arquivo temporário no destino" \
  [ "$(ls -A "$work/duas")" = "$(basename "$zip_lin")" ]

# --- the archive mailed to the accountant through the mail stand-in (STARTTLS) ---
mkdir -p "$work/smtp"
/usr/bin/python3 tools/smtp-standin/smtp_standin.py --modo starttls --cert "$sefaz/pki/servidor.pem" \
  --chave "$sefaz/pki/servidor.key" --usuario loja@farmacia.test --senha segredo-smtp \
  --saida "$work/smtp" >"$work/smtp.out" 2>&1 &
smtp_pid=$!
smtp_porta=
for _ in $(seq 1 100); do
  smtp_porta=$(sed -n 's/^porta=//p' "$work/smtp.out")
  [ -n "$smtp_porta" ] && break
  sleep 0.1
done
mysql_win() {
  mariadb -h 127.0.0.1 -P "$port" -u "$user" -p"$TRONDEL_DB_PASSWORD" trondel_win -e "$1"
}
mysql_win "update filial set email_cont = 'contador@escritorio.test', nome_cont = 'Ana',
  email_nfe = 'loja@farmacia.test', host_email_nfe = '127.0.0.1', porta_email_nfe = $smtp_porta,
  senha_email_nfe = 'segredo-smtp', utiliza_ssl_tls = 'N' where filial_id = $filial"
rm -f "$zip_win"
win_cli win exportar --filial $filial --de $de --ate $ate --sem-consulta --enviar \
  --destino "$(caminho_windows "$work/saida-win")" >"$work/email.win" 2>&1 || true
confere "e-mail com o arquivo anexo" cmp -s "$work/smtp/1.anexo" "$zip_win"

# --- a killed export: the next run leaves nothing of it behind ---
# A long wait before each lookup keeps the run going; it is killed once its private folder exists.
sed -i 's/espera_cancelamento_ms=50/espera_cancelamento_ms=60000/' "$work/morto/sistema_vek.ini"
mkdir -p "$work/saida-morto"
win_cli morto exportar --filial $filial --de $de --ate $ate \
  --destino "$(caminho_windows "$work/saida-morto")" >"$work/morto.1" 2>&1 &
for _ in $(seq 1 300); do
  sem_execucoes "$work/morto" || break
  sleep 0.1
done
em_curso() { ! sem_execucoes "$1"; }
confere "exportação em curso tem sua pasta" em_curso "$work/morto"
sleep 1 # into the wait before the first lookup
pkill -KILL -f 'trondel-cli\.exe.*morto' || true
wineserver -w 2>/dev/null || true
sed -i 's/espera_cancelamento_ms=60000/espera_cancelamento_ms=50/' "$work/morto/sistema_vek.ini"
status=0
win_cli morto exportar --filial $filial --de $de --ate $ate \
  --destino "$(caminho_windows "$work/saida-morto")" >"$work/morto.2" 2>&1 || status=$?
confere "depois da morta, a seguinte termina ($status)" [ "$status" = "$lin_status" ]
confere "depois da morta: nada dela na pasta de trabalho" sem_execucoes "$work/morto"
confere "depois da morta: só o arquivo no destino" [ "$(ls -A "$work/saida-morto")" = "$(basename "$zip_lin")" ]
confere "depois da morta: arquivo igual ao do Linux" \
  python3 tests/windows/compara_zip.py "$zip_lin" "$work/saida-morto/$(basename "$zip_lin")"

if [ "$falhas" -gt 0 ]; then
  echo "e2e: $falhas verificação(ões) falharam; veja $work" >&2
  exit 1
fi
echo "e2e: tudo certo sob o Wine."
