#!/usr/bin/env bash
# Test PKI for the stand-in tax-authority server and the tests that talk to it.
#   pki.sh DIR
#       once (nothing is done when DIR/ca.pem exists): ca.pem/ca.key, servidor.pem/servidor.key
#       (127.0.0.1 and localhost), cliente.key, cliente.p12 and cliente-legado.p12 (the same client
#       certificate, modern and legacy PKCS#12 encryption), outra-ca.pem/outra-ca.key (a second CA) and
#       cliente-outra-ca.p12 (a client certificate of the second CA). Password of every .p12:
#       "segredo-teste".
#   pki.sh cliente DIR DIAS SAIDA.p12 SENHA [CN]
#       a client certificate from DIR's CA valid for DIAS days from now; a negative DIAS gives one
#       that expired DIAS days ago (valid from 30 days before that), 0 one that expires now.
# Private keys are written without a passphrase: they are test keys. Files 0600, DIR 0700.
set -euo pipefail
umask 077

CN_PADRAO="EMPRESA TESTE LTDA:11222333000181"
SENHA_PADRAO="segredo-teste"

die() { echo "pki.sh: $*" >&2; exit 2; }

# openssl ca needs a configuration and a database; both live in a scratch folder per call.
config() { # $1 scratch folder
  cat >"$1/ca.cnf" <<CNF
[ca]
default_ca = ca_teste
[ca_teste]
database = $1/index.txt
new_certs_dir = $1
serial = $1/serial
default_md = sha256
policy = qualquer
unique_subject = no
preserve = yes
copy_extensions = none
[qualquer]
countryName = optional
organizationName = optional
commonName = supplied
[v3_ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[v3_servidor]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
authorityKeyIdentifier = keyid
[v3_cliente]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
authorityKeyIdentifier = keyid
CNF
  : >"$1/index.txt"
  # random serials: certificates made by different runs never share one
  openssl rand -hex 16 | sed 's/^[89a-f]/7/' >"$1/serial"
}

# UTC time N days from now in the form openssl ca takes.
quando() { date -u -d "$1 days" +%Y%m%d%H%M%SZ; }

# $1 scratch  $2 CA base (…/ca → ca.pem/ca.key)  $3 key  $4 cert out  $5 subject  $6 extensions
# $7 start (days from now)  $8 end (days from now)
emitir() {
  openssl req -new -key "$3" -subj "$5" -out "$1/pedido.csr"
  openssl ca -batch -notext -config "$1/ca.cnf" -cert "$2.pem" -keyfile "$2.key" -extensions "$6" \
    -startdate "$(quando "$7")" -enddate "$(quando "$8")" -in "$1/pedido.csr" -out "$4" 2>/dev/null ||
    { echo "pki.sh: openssl ca failed for $5" >&2; exit 1; }
}

# The CAs and the server use P-256 keys (quick to make: a PKI is made per test process); the client
# key is RSA, as the authorities' certificates are, since the XML signatures need one. Every client
# certificate of a PKI shares that one key.
chave_ec() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
chave_rsa() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }

ac() { # $1 base (…/ca)  $2 name
  chave_ec "$1.key"
  openssl req -x509 -new -key "$1.key" -subj "/C=BR/O=Trondel Teste/CN=$2" -days 3650 -sha256 \
    -config "$tmp/ca.cnf" -extensions v3_ca -out "$1.pem"
}

# $1 CA base  $2 days  $3 out.p12  $4 password  $5 CN  $6 client key  [$7 extra pkcs12 option, e.g. -legacy]
cliente() {
  local inicio=-1
  [ "$2" -lt 0 ] && inicio=$(($2 - 30))
  emitir "$tmp" "$1" "$6" "$tmp/cliente.pem" "/C=BR/O=Trondel Teste/CN=$5" v3_cliente "$inicio" "$2"
  p12 "$1" "$3" "$4" "$5" "$6" "${7:-}"
}

# $1 CA base  $2 out.p12  $3 password  $4 CN  $5 client key  $6 extra pkcs12 option
p12() {
  # the password goes through the environment, not the command line
  SENHA_P12="$3" openssl pkcs12 -export ${6:+"$6"} -in "$tmp/cliente.pem" -inkey "$5" -certfile "$1.pem" \
    -name "$4" -passout env:SENHA_P12 -out "$2.tmp"
  chmod 600 "$2.tmp"
  mv -f "$2.tmp" "$2"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
config "$tmp"

if [ "${1:-}" = cliente ]; then
  [ $# -ge 5 ] || die "usage: pki.sh cliente DIR DIAS SAIDA.p12 SENHA [CN]"
  dir=$2
  [[ $3 =~ ^-?[0-9]+$ ]] || die "DIAS must be a whole number: $3"
  if [ ! -f "$dir/ca.pem" ] || [ ! -f "$dir/ca.key" ] || [ ! -f "$dir/cliente.key" ]; then
    die "no CA in $dir (run pki.sh $dir first)"
  fi
  cliente "$dir/ca" "$3" "$4" "$5" "${6:-$CN_PADRAO}" "$dir/cliente.key"
  exit 0
fi

[ $# -eq 1 ] || die "usage: pki.sh DIR | pki.sh cliente DIR DIAS SAIDA.p12 SENHA [CN]"
dir=$1
[ -f "$dir/ca.pem" ] && exit 0
mkdir -p "$dir"
chmod 700 "$dir"
# built in a scratch folder and moved in at the end, so an interrupted run leaves no half PKI
novo="$tmp/pki"
mkdir "$novo"
ac "$novo/ca" "AC Teste Trondel"
ac "$novo/outra-ca" "Outra AC Teste"
chave_ec "$novo/servidor.key"
emitir "$tmp" "$novo/ca" "$novo/servidor.key" "$novo/servidor.pem" "/C=BR/O=Trondel Teste/CN=localhost" v3_servidor -1 3650
chave_rsa "$novo/cliente.key"
cliente "$novo/ca" 3650 "$novo/cliente.p12" "$SENHA_PADRAO" "$CN_PADRAO" "$novo/cliente.key"
p12 "$novo/ca" "$novo/cliente-legado.p12" "$SENHA_PADRAO" "$CN_PADRAO" "$novo/cliente.key" -legacy
cliente "$novo/outra-ca" 3650 "$novo/cliente-outra-ca.p12" "$SENHA_PADRAO" "$CN_PADRAO" "$novo/cliente.key"
chmod 600 "$novo"/*
# ca.pem last: its presence says the PKI is complete
for f in "$novo"/*; do [ "$(basename "$f")" = ca.pem ] || mv -f "$f" "$dir/"; done
mv -f "$novo/ca.pem" "$dir/ca.pem"
