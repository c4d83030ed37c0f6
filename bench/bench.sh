#!/usr/bin/env bash
# Export benchmark: N documents of one branch and month in a fresh private database, then
#   T_fill   the search's fill statements alone, through the mariadb client
#   T_select the client's SELECT of the listing's two XML columns after the fills (the floor for
#            streaming the bytes out of the server)
#   T_list   trondel-cli listar
#   T_export trondel-cli exportar, end to end (search included), with its peak memory (VmHWM)
#   T_zip    zip -r -6 of the archive's tree unpacked in a folder (unpacking not timed)
# and what the user waits: T_export against T_fill + T_zip, and the ratio (T_export - T_fill) / T_zip.
# With --contra BUILD, the export of this build and of BUILD's trondel-cli (one built from another
# commit) then run alternately R times (--rodadas, default 10) on the same database: single runs drift
# by tenths of a second on a shared machine, and a change is judged by the median of paired differences.
# With --sinalizados every stored file is spoiled so its check flags it, as in a back office that keeps the
# signed NF-e without its protocol: the authorised NF-e/NFC-e lose protNFe, the CF-e and their
# cancellations name another key, the cancellation events another event type.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=50000
build="$root/build-bench"
contra=""
rodadas=10
sinalizados=0
while [ $# -gt 0 ]; do
  case $1 in
  --build) build=$(realpath -m "$2"); shift 2 ;;
  --contra) contra=$(realpath -m "$2"); shift 2 ;;
  --rodadas) rodadas=$2; shift 2 ;;
  --sinalizados) sinalizados=1; shift ;;
  [0-9]*) n=$1; shift ;;
  *) echo "uso: $0 [N] [--build PASTA] [--sinalizados] [--contra PASTA [--rodadas R]]" >&2; exit 2 ;;
  esac
done

if [ ! -x "$build/src/cli/trondel-cli" ] || [ ! -x "$build/tools/trondel-demo" ] || [ "${BENCH_REBUILD:-1}" = 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRONDEL_TESTS=OFF >/dev/null
  cmake --build "$build" --target trondel-cli trondel-demo -j2 >/dev/null
fi
cli="$build/src/cli/trondel-cli"
outro="$contra/src/cli/trondel-cli"
if [ -n "$contra" ] && { [ ! -x "$outro" ] || ! [[ $rodadas =~ ^[1-9][0-9]*$ ]]; }; then
  echo "--contra precisa de uma pasta de compilação com src/cli/trondel-cli e --rodadas de um número" >&2
  exit 2
fi
demo="$build/tools/trondel-demo"

work=$(mktemp -d /tmp/trondel-bench.XXXXXX)
cleanup() {
  "$root/tools/testdb.sh" stop "$work/db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# The server's temporary files (the listing table) stay in our own folder.
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$root/tools/testdb.sh" start "$work/db" >/dev/null
info() { sed -n "s/^$1=//p" "$work/db/server.info"; }
port=$(info port)
pass=$(info password)
sock=$(info socket)

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

t0=$(now)
TRONDEL_DB_PASSWORD=$pass "$demo" --host 127.0.0.1 --port "$port" --user root --database bench \
  --schema "$root/schema" --filial 2 --mes 2024-05 --docs "$n" --mix bench >"$work/demo.log" 2>&1
t_gen=$(secs "$t0" "$(now)")
if [ "$sinalizados" = 1 ]; then
  mariadb --no-defaults --socket="$sock" -uroot bench <<'SQL'
update xml_nfe set xml = regexp_replace(xml, '(?s)<protNFe.*</protNFe>', '');
update nfe_cab_xml set imagem_nfe = regexp_replace(imagem_nfe, '(?s)<protNFe.*</protNFe>', '');
update xml_nfe_canc set xml_canc = replace(xml_canc, '<tpEvento>110111<', '<tpEvento>110110<');
update sat_cfe_xml set arquivo_cfe = replace(arquivo_cfe, 'Id="CFe', 'Id="CFe9');
update sat_cfe_canc_xml set arquivo_cfe_canc = replace(arquivo_cfe_canc, 'chCanc="CFe', 'chCanc="CFe9');
SQL
fi
# The generator leaves hundreds of MB to write back; let that settle before timing anything.
sync
sleep 2

# Program folder for the command line: connection.conf (hex values) and sistema_vek.ini.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
mkdir -p "$work/app" "$work/out"
{
  echo "[connection]"
  echo "DatabaseIP=$(hex 127.0.0.1)"
  echo "Databasename=$(hex bench)"
  echo "Usuario=$(hex root)"
  echo "Senha=$(hex "$pass")"
  echo "Porta=$(hex "$port")"
  echo "Charset=$(hex latin1)"
} >"$work/app/connection.conf"
# The lookups of missing cancellations (and their courtesy wait) are no part of what is measured.
printf '[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=0\r\n' \
  >"$work/app/sistema_vek.ini"

# The fills as the search sends them (branch 2, May 2024, every box ticked, emission dates).
replace='replace into tmp_trondel (chave, modelo, nota_fiscal_id, numnota, dtemissao, data_saida_entrada, entrada_saida, dest_razao, xml_autorizado, xml_cancelado, cancelada, tipo_emissao)'
periodo=' between "20240501" and "20240531"'
propria() {
  echo "$replace select distinct   nf.chave,   nf.modelo,   nf.nota_fiscal_id,   nf.num_nota as numnota,   nf.data_emissao as dtemissao,   nf.data_saida_entrada,   nf.entrada_saida,   nf.razao_dest,   xml_env.xml as xml_autorizado,   xml_canc.xml_canc as xml_cancelado,   nf.cancelada,   \"Própria\" as tipo_emissao from   nota_fiscal nf left join   xml_nfe xml_env on(xml_env.filial_id = nf.filial_id and xml_env.nota_fiscal_id = nf.nota_fiscal_id and xml_env.apagado = \"N\") left join   xml_nfe_canc xml_canc on(xml_canc.filial_id = nf.filial_id and xml_canc.nota_fiscal_id = nf.nota_fiscal_id and xml_canc.apagado = \"N\") where   nf.filial_id = 2  and nf.data_emissao$periodo  and nf.apagado = \"N\"   and nf.conferida = \"S\"   and nf.entrada_saida = \"S\"   and ((coalesce(xml_env.xml,\"\") <> \"\") or (coalesce(xml_canc.xml_canc,\"\") <> \"\"))   and nf.modelo = \"$1\" ;"
}
{
  echo 'drop table if exists tmp_trondel;'
  echo 'CREATE temporary TABLE tmp_trondel (chave varchar(50), modelo char(3), nota_fiscal_id int(11) NOT NULL, numnota bigint(20) NOT NULL, dtemissao date NOT NULL, data_saida_entrada date NOT NULL, dest_razao varchar(100) NOT NULL, entrada_saida char(1), xml_autorizado longtext, xml_cancelado longtext, marcado char(1) default "N", cancelada char (1) default "N", tipo_emissao varchar(10), PRIMARY KEY (chave)) ENGINE=MyISAM;'
  echo "$replace select distinct   xml_env.chave_nfe as chave,   nf.modelo,   nf.nota_fiscal_id,   nf.num_nota,   nf.data_emissao,   nf.data_saida_entrada,   nf.entrada_saida,   nf.razao_dest,   nfe_cab_xml.imagem_nfe as xml_autorizado,   \"\" as xml_cancelado,   nf.cancelada,   \"Terceiro\" as tipo_emissao from   nota_fiscal nf left join   nfe_cab xml_env on (xml_env.fillogica_id = nf.filial_id and xml_env.fornece_id = nf.fornece_id and xml_env.numnota = nf.num_nota and xml_env.apagado = \"N\") left join   nfe_cab_xml on (xml_env.filfisica_id = nfe_cab_xml.filfisica_id and xml_env.nfe_cab_id = nfe_cab_xml.nfe_cab_id and nfe_cab_xml.apagado = \"N\") where   nf.filial_id = 2  and nf.data_emissao$periodo  and nf.apagado = \"N\"   and nf.conferida = \"S\"   and (coalesce(nfe_cab_xml.imagem_nfe,\"\") <> \"\") ;"
  propria 55
  propria 65
  echo "$replace select distinct   sat.chave_cfe as chave,   \"59\" as modelo,   sat.sat_cfe_id as nota_fiscal_id,   sat.num_cfe as numnota,   sat.dt_emissao as dtemissao,   sat.dt_emissao as data_saida_entrada,   \"S\" as entrada_saida,   sat.nome_dest as razao_dest,   xml_env.arquivo_cfe as xml_autorizado,   xml_canc.arquivo_cfe_canc as xml_cancelado,   sat.cancelado as cancelada,   \"Própria\" as tipo_emissao from   sat_cfe sat left join   sat_cfe_xml xml_env on(xml_env.sat_cfe_id = sat.sat_cfe_id and xml_env.apagado = \"N\") left join   sat_cfe_canc sat_canc on (sat_canc.sat_cfe_id = sat.sat_cfe_id and sat_canc.apagado = \"N\") left join   sat_cfe_canc_xml xml_canc on(xml_canc.sat_cfe_canc_id = sat_canc.sat_cfe_canc_id and xml_canc.apagado = \"N\") where   sat.filial_id = 2  and sat.dt_emissao$periodo  and sat.apagado = \"N\"   and ((coalesce(xml_env.arquivo_cfe,\"\") <> \"\") or (coalesce(xml_canc.arquivo_cfe_canc,\"\") <> \"\"));"
  echo 'select count(*) from tmp_trondel;'
} | iconv -f UTF-8 -t LATIN1 >"$work/fill.sql"
t0=$(now)
rows=$(mariadb --no-defaults --socket="$sock" -uroot --default-character-set=latin1 -N bench <"$work/fill.sql")
t_fill=$(secs "$t0" "$(now)")
{
  cat "$work/fill.sql"
  echo 'select xml_autorizado, xml_cancelado from tmp_trondel;'
} >"$work/select.sql"
t0=$(now)
mariadb --no-defaults --socket="$sock" -uroot --default-character-set=latin1 -N --quick bench \
  <"$work/select.sql" >/dev/null
t_select=$(awk -v a="$t0" -v b="$(now)" -v f="$t_fill" 'BEGIN { printf "%.2f", b - a - f }')

args=(--dir "$work/app" --filial 2 --de 2024-05-01 --ate 2024-05-31)
t0=$(now)
"$cli" "${args[0]}" "${args[1]}" listar "${args[@]:2}" --formato csv >"$work/listagem.csv"
t_list=$(secs "$t0" "$(now)")

# Peak memory: the process's maximum resident set, as the kernel accounts it when it ends (no polling
# beside the export, which would take a core's share from it).
t0=$(now)
/usr/bin/time -f '%M' -o "$work/hwm" "$cli" "${args[0]}" "${args[1]}" exportar "${args[@]:2}" \
  --sem-consulta --destino "$work/out" >"$work/export.log" 2>&1 &
pid=$!
status=0
wait "$pid" || status=$?
# 4: written, with documents left out (the cancellations that were not looked up).
[ "$status" = 0 ] || [ "$status" = 4 ] || { cat "$work/export.log" >&2; exit 1; }
t_export=$(secs "$t0" "$(now)")
hwm=$(tail -1 "$work/hwm")
sync

zip=$(ls "$work"/out/XMLs_*.zip)
mkdir "$work/arvore"
(cd "$work/arvore" && unzip -q "$zip")
files=$(find "$work/arvore" -type f -name '*.xml' | wc -l)
bytes=$(du -sb "$work/arvore" | cut -f1)
sync
t0=$(now)
(cd "$work/arvore" && zip -r -q -6 "$work/zip-r.zip" .)
t_zip=$(secs "$t0" "$(now)")

echo "documentos gerados: $n (geração $t_gen s); linhas listadas: $rows; arquivos XML: $files ($((bytes / 1048576)) MB)"
grep -v '^  ' "$work/export.log" | head -20
echo "($(grep -c '^  ' "$work/export.log" || true) linhas de problemas na saída)"
printf 'T_fill   %8s s\nT_select %8s s  (o cliente mariadb lendo as duas colunas de XML)\nT_list   %8s s\n' \
  "$t_fill" "$t_select" "$t_list"
printf 'T_export %8s s  (pico de memória %s MB)\nT_zip    %8s s\n' "$t_export" "$(awk -v k="$hwm" 'BEGIN { printf "%.1f", k / 1024 }')" "$t_zip"
printf 'arquivo: %s bytes   zip -r -6: %s bytes\n' "$(stat -c %s "$zip")" "$(stat -c %s "$work/zip-r.zip")"
awk -v e="$t_export" -v f="$t_fill" -v z="$t_zip" 'BEGIN {
  printf "espera do usuário: T_export = %.2f s   contra T_fill + T_zip = %.2f s\n", e, f + z
  printf "(T_export - T_fill) / T_zip = %.2f\n", (e - f) / z }'

[ -n "$contra" ] || exit 0
# Whole export processes, this build and the other alternately, on the database above.
: >"$work/pares"
for _ in $(seq "$rodadas"); do
  for lado in este outro; do
    bin=$cli
    [ "$lado" = outro ] && bin=$outro
    rm -f "$work"/out/*.zip
    t0=$(now)
    status=0
    /usr/bin/time -f '%M' -o "$work/hwm" "$bin" "${args[0]}" "${args[1]}" exportar "${args[@]:2}" \
      --sem-consulta --destino "$work/out" >"$work/export.log" 2>&1 || status=$?
    [ "$status" = 0 ] || [ "$status" = 4 ] || { cat "$work/export.log" >&2; exit 1; }
    echo "$lado $(secs "$t0" "$(now)") $(tail -1 "$work/hwm")" >>"$work/pares"
  done
done
awk -v f="$t_fill" '
  function mediana(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  $1 == "este" { n++; e[n] = $2; me[n] = $3 }
  $1 == "outro" { o[n] = $2; mo[n] = $3; d[n] = e[n] - $2 }
  END {
    E = mediana(e, n); O = mediana(o, n); D = mediana(d, n)
    printf "pareado, %d rodadas (medianas): T_export %.2f s contra %.2f s; diferença %+.2f s = %+.1f %% de T_export - T_fill do outro\n", n, E, O, D, 100 * D / (O - f)
    printf "pico de memória: %.1f MB contra %.1f MB\n", mediana(me, n) / 1024, mediana(mo, n) / 1024
  }' "$work/pares"
