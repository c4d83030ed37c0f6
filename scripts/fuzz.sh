#!/usr/bin/env bash
# The fuzz targets (fuzz/), built with clang's libFuzzer, AddressSanitizer and UBSan in build-fuzz.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   fuzzes each target in turn for SECONDS (default 600),
#                                           growing fuzz/corpus/<target>; TRONDEL_FUZZ_EXECUCOES=N
#                                           stops each earlier, after N executions;
#   scripts/fuzz.sh --ci [SECONDS]          replays each corpus, then fuzzes each target SECONDS more
#                                           (default 20) into a throwaway copy: what CI runs.
# A crash, a time-out (one second per input), a leak or running over the memory limit stops with the
# input kept in build-fuzz/achados/ and the command to replay it. The figures of each run (executions,
# coverage, features) are appended to build-fuzz/registro.tsv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
ci=0
if [ "${1:-}" = --ci ]; then
  ci=1
  shift
fi
segundos=${1:-$([ $ci = 1 ] && echo 20 || echo 600)}
shift || true
case $segundos in '' | *[!0-9]*) echo "uso: scripts/fuzz.sh [--ci] [SEGUNDOS] [ALVO...]" >&2; exit 2 ;; esac

scripts/deps.sh clang libclang-rt-14-dev
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DTRONDEL_FUZZ=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" >/dev/null
cmake --build $build -j "$(nproc)"

alvos=("$@")
if [ ${#alvos[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do alvos+=("$(basename "$f" .cpp)"); done
fi
mkdir -p $build/achados $build/logs
registro=$build/registro.tsv
[ -f $registro ] || printf 'quando\talvo\tsegundos\texecucoes\tcobertura\tfeatures\tcorpus\n' >$registro
# One second per input and a memory ceiling: a slow or greedy path is a finding like a crash.
opcoes=(-timeout=1 -rss_limit_mb=1024 -malloc_limit_mb=512 -print_final_stats=1 -close_fd_mask=1)
dicionario() {
  case $1 in
    ini | connection_conf) echo fuzz/dict/ini.dict ;;
    linha_comando | argumentos_janela) echo fuzz/dict/cli.dict ;;
    chave | data_hora) ;;
    *) echo fuzz/dict/xml.dict ;;
  esac
}
falhas=0
for alvo in "${alvos[@]}"; do
  programa=$build/fuzz/fuzz_$alvo
  [ -x "$programa" ] || { echo "alvo desconhecido: $alvo" >&2; exit 2; }
  corpus=fuzz/corpus/$alvo
  dict=$(dicionario "$alvo")
  extra=(${dict:+-dict=$dict} -artifact_prefix=$build/achados/$alvo-)
  log=$build/logs/$alvo.log
  if [ $ci = 1 ]; then
    # Every kept input once (libFuzzer replays the corpora first), then fresh fuzzing whose finds go
    # to a throwaway folder: the repository stays as it is.
    trabalho=$build/corpus-ci/$alvo
    rm -rf "$trabalho" && mkdir -p "$trabalho"
    if ! "$programa" "${opcoes[@]}" "${extra[@]}" -max_total_time="$segundos" "$trabalho" "$corpus" >"$log" 2>&1; then
      falhas=1
    fi
  elif ! "$programa" "${opcoes[@]}" "${extra[@]}" -max_total_time="$segundos" \
    ${TRONDEL_FUZZ_EXECUCOES:+-runs=$TRONDEL_FUZZ_EXECUCOES} "$corpus" >"$log" 2>&1; then
    falhas=1
  fi
  linha=$(grep -E '^#[0-9]+' "$log" | grep 'cov:' | tail -1 || true)
  # The final count, or the last progress line's when the run was stopped before it printed one.
  execucoes=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' ||
    sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$linha")
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$linha")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$linha")
  tamanho=$(ls "$corpus" | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$alvo" "$segundos" "$execucoes" "${cov:-?}" \
    "${ft:-?}" "$tamanho" >>$registro
  printf '%-18s %10s execuções  cobertura %5s  features %6s  corpus %4s\n' "$alvo" "$execucoes" "${cov:-?}" \
    "${ft:-?}" "$tamanho"
  if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |ALARM: working on the last Unit|out-of-memory|deadly signal' "$log"; then
    echo "ACHADO em $alvo: veja $log; a entrada está em $build/achados/ (repita: $programa ARQUIVO)" >&2
    falhas=1
  fi
done
[ $falhas = 0 ] || { echo "A fuzzing encontrou problemas." >&2; exit 1; }
echo "Fuzzing sem achados."
