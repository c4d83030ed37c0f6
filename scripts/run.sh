#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts a private MariaDB with a demo back office and
# opens the window on it. Without a display it exports the demo month with trondel-cli instead and
# says where the ZIP is. A stand-in tax authority on 127.0.0.1 answers the lookups of the demo's
# cancelled NF-e and NFC-e whose cancellation XML is missing, so the export recovers and records them,
# and holds in its national distribution the NF-e issued to the demo branch (the demo's generator
# writes them beside its replies, in respostas/distribuicao).
# Safe to run again; the database server and the stand-in stop when the window closes.
#   scripts/run.sh --manter   leaves them running afterwards, to try trondel-cli --dir run/app
#   scripts/run.sh --parar    stops what --manter left running
#   TRONDEL_DB_PASSWORD  password of the private server's root login (default: the harness's)
#   TRONDEL_ESPERA_MS    wait before each cancellation lookup, in ms (default 1 000 in the demo;
#                        the program's own default is 30 000)
#   BUILD_DIR            build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/demo-lib.sh

run=$root/run
db=$run/db
sefaz=$run/sefaz
para() {
  tools/testdb.sh stop "$db" >/dev/null 2>&1 || true
  tools/sefaz-standin/standin.sh stop "$sefaz" >/dev/null 2>&1 || true
}
manter=0
case ${1:-} in
"") ;;
--manter) manter=1 ;;
--parar)
  para
  echo "Banco de demonstração e SEFAZ simulada parados."
  exit 0
  ;;
*)
  echo "Uso: scripts/run.sh [--manter | --parar]" >&2
  exit 2
  ;;
esac

scripts/deps.sh
build=$(realpath -m "${BUILD_DIR:-build}")
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Only the programs the demo runs; the tests are scripts/test.sh's.
cmake --build "$build" -j "$(nproc)" --target trondel trondel-cli trondel-demo trondel-sefaz-standin

app=$run/app
filial=2
mes=$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m)
de=$mes-01
ate=$(date -d "$mes-01 +1 month -1 day" +%Y-%m-%d)

respostas=$sefaz/respostas
# Both stop when the script ends, unless --manter asked to keep them and the demo got that far.
no_ar=0
trap '[ "$no_ar" = 1 ] || para' EXIT
# The stand-in first: its test PKI gives the branch its client certificate.
rm -rf "$respostas"
tools/sefaz-standin/standin.sh start "$sefaz" "$build/tools/trondel-sefaz-standin" "$respostas" "" \
  "$respostas/distribuicao"
# The PKI's client certificate and its password (a test PKI's, protecting nothing).
TRONDEL_CERTIFICADO_SENHA=segredo-teste demo_banco "$db" "$build" "$filial" "$mes" \
  --certificado "$sefaz/pki/cliente.p12" --respostas "$respostas"

# The two settings files, beside the window's program and in run/app for --dir / TRONDEL_DIR.
escreve_configuracao() {
  demo_configuracao "$1" "$filial"
  demo_sefaz "$1" "$sefaz"
  # The backup copies of recovered cancellations (C:\NFCe...) stay inside the demo's folder.
  printf '[paths]\r\nraiz_drives=%s\r\n' "$run/unidades" >>"$1/sistema_vek.ini"
  printf '[trondel]\r\nespera_cancelamento_ms=%s\r\n' "${TRONDEL_ESPERA_MS:-1000}" >>"$1/sistema_vek.ini"
}
escreve_configuracao "$build/src/app"
escreve_configuracao "$app"

# The NF-e issued against the branch, from the stand-in's national distribution: fetched, manifested
# (the authority gives the whole note only after the branch's Ciência da Operação) and listed with
# what the back office holds, before the window or the export that takes them into the archive.
cli=$build/src/cli/trondel-cli
echo "trondel-cli dfe baixar --filial $filial:"
"$cli" --dir "$app" dfe baixar --filial "$filial" || echo "(código $?)"
echo "trondel-cli dfe ciencia --filial $filial --pendentes (lista em run/dfe-ciencia.txt):"
"$cli" --dir "$app" dfe ciencia --filial "$filial" --pendentes >"$run/dfe-ciencia.txt" || echo "(código $?)"
echo "  $(grep -c '  135 ' "$run/dfe-ciencia.txt" || true) evento(s) registrado(s)"
echo "trondel-cli dfe listar --filial $filial --de $de --ate $ate (sem as registradas):"
"$cli" --dir "$app" dfe listar --filial "$filial" --de "$de" --ate "$ate" | grep -v '  Registrada$' ||
  echo "(código $?)"
echo

# With --manter: what is running, and how to use and stop it.
mantem() {
  [ "$manter" = 1 ] || return 0
  no_ar=1
  local b=${build#"$root"/}
  cat <<FIM

O banco de demonstração e a SEFAZ simulada continuam no ar (pare com scripts/run.sh --parar).
As configurações da demonstração estão em run/app. Experimente:
  $b/src/cli/trondel-cli --dir run/app filiais
  $b/src/cli/trondel-cli --dir run/app listar --filial $filial --de $de --ate $ate
  $b/src/cli/trondel-cli --dir run/app sefaz status
  $b/src/cli/trondel-cli --dir run/app dfe listar --filial $filial --de $de --ate $ate
  TRONDEL_DIR=run/app $b/src/app/trondel --filial $filial --de $de --ate $ate
FIM
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ "$manter" = 1 ]; then
    echo "Abrindo a janela (filial $filial, período $de a $ate)."
  else
    echo "Abrindo a janela (filial $filial, período $de a $ate). O banco de demonstração fica no ar até ela fechar."
  fi
  TRONDEL_DIR=$app "$build/src/app/trondel" --filial "$filial" --de "$de" --ate "$ate"
  mantem
  exit 0
fi

out=$run/out
mkdir -p "$out"
echo "Sem tela: exportando a filial $filial de $de a $ate com trondel-cli."
echo "Cada NF-e/NFC-e cancelada sem XML de cancelamento espera ${TRONDEL_ESPERA_MS:-1000} ms antes da consulta à SEFAZ simulada."
inicio=$(date +%s)
status=0
"$build/src/cli/trondel-cli" --dir "$app" exportar --filial "$filial" --de "$de" --ate "$ate" --destino "$out" ||
  status=$?
if [ "$status" -eq 4 ]; then
  echo "Arquivo gravado, mas faltam documentos (veja acima)." >&2
elif [ "$status" -ne 0 ]; then
  echo "A exportação terminou com o código $status." >&2
  exit "$status"
fi
zip=$(find "$out" -maxdepth 1 -name 'XMLs_*.zip' -newermt "@$inicio" -print -quit)
[ -n "$zip" ] || zip=$(ls -t "$out"/XMLs_*.zip 2>/dev/null | head -1)
echo "Arquivo ZIP: ${zip:-(não encontrado em $out)}"

# The tax authority's commands against the same stand-in: the service's status, and the state of
# an authorised NFC-e and of a cancelled one the export has just recovered.
echo
echo "trondel-cli sefaz status:"
"$build/src/cli/trondel-cli" --dir "$app" sefaz status || echo "(código $?)"
nfce="^[0-9]{2}${mes:2:2}${mes:5:2}[0-9]{14}65[0-9]{22}\$" # an NFC-e of the month
recuperada=$(grep -E "$nfce" "$respostas/canceladas-sem-xml.txt" | head -1 || true)
autorizada=$(ls "$respostas" | grep -E "$nfce" | while read -r k; do
  grep -q '<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>' "$respostas/$k/NFeConsultaProtocolo4.xml" &&
    { echo "$k"; break; }
done || true)
for chave in $autorizada $recuperada; do
  echo
  echo "trondel-cli sefaz consultar $chave:"
  "$build/src/cli/trondel-cli" --dir "$app" sefaz consultar "$chave" || echo "(código $?)"
done
mantem
