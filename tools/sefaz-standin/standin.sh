#!/usr/bin/env bash
# The tax-authority stand-in in the background, for the demo (tests start it through ServidorSefaz).
#   standin.sh start DIR PROGRAM [REPLIES [CLIENT_CA [DISTRIBUTION]]]
#       makes the test PKI in DIR/pki (once), starts PROGRAM (trondel-sefaz-standin) on a free port of
#       127.0.0.1 answering from REPLIES (default DIR/respostas) and accepting client certificates
#       that CLIENT_CA (empty or absent: DIR/pki/ca.pem) verifies, and when DISTRIBUTION is given,
#       its national distribution service from that folder; writes DIR/standin.info (porta, url, ca:
#       the CA file the client must trust) once it listens. Requests are logged in DIR/pedidos.log.
#   standin.sh stop DIR
set -euo pipefail
cmd=${1:?start|stop}
dir=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
umask 077
pidfile=$dir/standin.pid
info=$dir/standin.info
aqui=$(cd "$(dirname "$0")" && pwd)

stop() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile" 2>/dev/null || true)
  # only a stand-in of ours (the kernel keeps 15 characters of the name)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = trondel-sefaz-s ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile" "$info"
}

case $cmd in
stop) stop ;;
start)
  programa=${3:?path of trondel-sefaz-standin}
  stop
  "$aqui/pki.sh" "$dir/pki"
  respostas=${4:-$dir/respostas}
  ca=${5:-$dir/pki/ca.pem}
  distribuicao=()
  [ -z "${6:-}" ] || distribuicao=(--distribuicao "$6")
  mkdir -p "$respostas"
  saida=$dir/standin.out
  : >"$saida"
  "$programa" --porta 0 --certificado "$dir/pki/servidor.pem" --chave "$dir/pki/servidor.key" \
    --ca-clientes "$ca" --respostas "$respostas" --log "$dir/pedidos.log" --pedidos "$dir/pedidos" \
    "${distribuicao[@]}" >"$saida" 2>>"$dir/standin.err" &
  pid=$!
  echo "$pid" >"$pidfile"
  porta=
  for _ in $(seq 1 300); do
    porta=$(sed -n 's/^porta \([0-9]*\)$/\1/p' "$saida")
    [ -n "$porta" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$porta" ] || { echo "the stand-in did not start; see $dir/standin.err" >&2; tail -5 "$dir/standin.err" >&2; stop; exit 1; }
  printf 'porta=%s\nurl=https://127.0.0.1:%s/ws/\nca=%s\n' "$porta" "$porta" "$dir/pki/ca.pem" >"$info"
  ;;
*) echo "usage: standin.sh start DIR PROGRAM [REPLIES [CLIENT_CA [DISTRIBUTION]]] | stop DIR" >&2; exit 2 ;;
esac
