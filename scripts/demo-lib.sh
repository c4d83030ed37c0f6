# Shared by scripts/run.sh and scripts/screenshot.sh (sourced, not run).

# demo_banco PASTA_DB BUILD FILIAL MES [args for trondel-demo...]
# Starts a private MariaDB in PASTA_DB and fills database trondel_demo; sets host, port, user and
# exports TRONDEL_DB_PASSWORD for the callers. The caller's EXIT trap stops the server.
demo_banco() {
  local db=$1 build=$2 filial=$3 mes=$4
  shift 4
  tools/testdb.sh stop "$db" >/dev/null 2>&1 || true # one left by an earlier run goes first
  tools/testdb.sh start "$db" >/dev/null || return 1
  info() { sed -n "s/^$1=//p" "$db/server.info"; }
  [ -s "$db/server.info" ] || return 1
  host=$(info host)
  port=$(info port)
  user=$(info user)
  TRONDEL_DB_PASSWORD=$(info password)
  export TRONDEL_DB_PASSWORD
  "$build/tools/trondel-demo" --host "$host" --port "$port" --user "$user" --database trondel_demo \
    --schema schema --filial "$filial" --mes "$mes" "$@"
}

# demo_configuracao PASTA FILIAL: connection.conf (hex-encoded values) and sistema_vek.ini for the
# server started by demo_banco.
demo_configuracao() {
  local pasta=$1 filial=$2
  hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'; }
  mkdir -p "$pasta"
  (
    umask 077 # the password is only hex-encoded
    printf '[connection]\r\nDatabaseIP=%s\r\nDatabasename=%s\r\nUsuario=%s\r\nSenha=%s\r\nPorta=%s\r\nCharset=%s\r\n' \
      "$(hex "$host")" "$(hex trondel_demo)" "$(hex "$user")" "$(hex "$TRONDEL_DB_PASSWORD")" "$(hex "$port")" \
      "$(hex latin1)" >"$pasta/connection.conf"
  )
  # The cipher key the demo generator enciphered the stored passwords with (kChaveCifraDemo).
  printf '[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=%s\r\n[cifra]\r\nchave=dEm0Tr\r\n' "$filial" >"$pasta/sistema_vek.ini"
}

# demo_tabela_sefaz PASTA_SEFAZ: the endpoint table (on stdout) that sends every authority the demo
# branch could reach to the stand-in tools/sefaz-standin/standin.sh started in PASTA_SEFAZ.
demo_tabela_sefaz() {
  local url aut mod amb serv
  url=$(sed -n 's/^url=//p' "$1/standin.info")
  [ -n "$url" ] || return 1
  echo "# every authority the demo branch could reach, on the stand-in"
  for aut in AM AN BA GO MG MS MT PE PR RS SP SVAN SVC-AN SVC-RS SVRS; do
    for mod in 55 65; do
      for amb in 1 2; do
        for serv in NFeConsultaProtocolo4 NFeStatusServico4; do
          printf '%s\t%s\t%s\t%s\t%s%s.asmx\n' "$aut" "$mod" "$amb" "$serv" "$url" "$serv"
        done
      done
    done
  done
  # The national environment's distribution, and its event service for the recipient's manifest.
  for amb in 1 2; do
    for serv in NFeDistribuicaoDFe NFeRecepcaoEvento4; do
      printf 'AN\t55\t%s\t%s\t%s%s.asmx\n' "$amb" "$serv" "$url" "$serv"
    done
  done
}

# demo_sefaz PASTA PASTA_SEFAZ: adds [sefaz] to PASTA's sistema_vek.ini so every authority points at the
# stand-in started in PASTA_SEFAZ, and its test CA is trusted.
demo_sefaz() {
  local pasta=$1 sefaz=$2 ca tabela
  ca=$(sed -n 's/^ca=//p' "$sefaz/standin.info")
  [ -n "$ca" ] || return 1
  tabela=$sefaz/enderecos.tsv
  demo_tabela_sefaz "$sefaz" >"$tabela"
  printf '[sefaz]\r\nenderecos=%s\r\ncadeia_ca=%s\r\n' "$tabela" "$ca" >>"$pasta/sistema_vek.ini"
}
