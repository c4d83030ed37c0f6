# The peers of the Windows end-to-end runs (sourced by e2e.sh and janela-instalada.sh): a private
# MariaDB over TCP, the tax-authority stand-in over mutual TLS, identical demo back offices, and the
# settings files that point a program at them. The caller sets root (the checkout, also the current
# folder), lin (the Linux build) and work, and sources wine-lib.sh and scripts/demo-lib.sh first.

db=$work/db sefaz=$work/sefaz
filial=2 mes=2024-05 de=01/05/2024 ate=31/05/2024

para_pares() {
  tools/sefaz-standin/standin.sh stop "$sefaz" >/dev/null 2>&1 || true
  tools/testdb.sh stop "$db" >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
}

falhas=0
passou() { echo "ok   - $1"; }
falhou() {
  echo "FALHA - $1" >&2
  falhas=$((falhas + 1))
}
confere() { # name, command...: passes when the command does
  local nome=$1
  shift
  if "$@"; then passou "$nome"; else falhou "$nome"; fi
}

# sobe_pares BANCO...: the server and the stand-in, and one demo back office of the month per name;
# sets port, user and respostas, and exports TRONDEL_DB_PASSWORD.
sobe_pares() {
  tools/testdb.sh start "$db" >/dev/null
  info() { sed -n "s/^$1=//p" "$db/server.info"; }
  port=$(info port) user=$(info user)
  TRONDEL_DB_PASSWORD=$(info password)
  export TRONDEL_DB_PASSWORD
  respostas=$sefaz/respostas
  tools/sefaz-standin/standin.sh start "$sefaz" "$lin/tools/trondel-sefaz-standin" "$respostas"
  local banco
  for banco in "$@"; do
    TRONDEL_CERTIFICADO_SENHA=segredo-teste "$lin/tools/trondel-demo" --host 127.0.0.1 --port "$port" \
      --user "$user" --database "$banco" --schema schema --filial "$filial" --mes "$mes" \
      --certificado "$sefaz/pki/cliente.p12" --respostas "$respostas" >/dev/null
  done
}

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'; }
# conexao BANCO: connection.conf's text for that back office.
conexao() {
  printf '[connection]\r\nDatabaseIP=%s\r\nDatabasename=%s\r\nUsuario=%s\r\nSenha=%s\r\nPorta=%s\r\nCharset=%s\r\n' \
    "$(hex 127.0.0.1)" "$(hex "$1")" "$(hex "$user")" "$(hex "$TRONDEL_DB_PASSWORD")" "$(hex "$port")" \
    "$(hex latin1)"
}
# configura PASTA BANCO CAMINHO: the two settings files; CAMINHO turns a path into the program's form.
# An empty BANCO writes sistema_vek.ini alone.
configura() {
  local pasta=$1 banco=$2 caminho=$3
  mkdir -p "$pasta"
  [ -z "$banco" ] || conexao "$banco" >"$pasta/connection.conf"
  demo_tabela_sefaz "$sefaz" >"$pasta/enderecos.tsv"
  {
    printf '[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=%s\r\n[cifra]\r\nchave=dEm0Tr\r\n' "$filial"
    printf '[sefaz]\r\nenderecos=%s\r\ncadeia_ca=%s\r\n' "$($caminho "$pasta/enderecos.tsv")" \
      "$($caminho "$sefaz/pki/ca.pem")"
    printf '[email]\r\ncadeia_ca=%s\r\n' "$($caminho "$sefaz/pki/ca.pem")"
    printf '[trondel]\r\nespera_cancelamento_ms=50\r\n'
  } >"$pasta/sistema_vek.ini"
}
