#!/usr/bin/env bash
# Makes the signing material of the CMS fuzz target and its seed signatures with the openssl
# command: a root (RSA), signers issued by it (RSA, ECDSA, GOST R 34.10-2012 when the gost engine
# is there), the signed file, and detached signatures of it in DER, Base64 and PEM, one of them
# co-signed. Certificates run for a hundred years, so that the seeds keep checking.
#   fuzz/cms/make_seeds.sh     replaces fuzz/cms/{content.txt,signer.pem,roots/} and fuzz/seeds/cms/
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seeds="$here/../seeds/cms"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
days=36500

printf 'Технический план: файл пакета, подписанный отдельной подписью.\n' >"$here/content.txt"
mkdir -p "$here/roots" "$seeds"
rm -f "$seeds"/*

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/root.key" -out "$here/roots/root.crt" \
  -days "$days" -subj "/CN=Корневой центр/O=Проверка" -utf8 \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# issue NAME KEY-OPTIONS...: a signer NAME issued by the root, its certificate and key in NAME.pem;
# the options of the engine its key needs are in `engine`.
issue() {
  local name="$1"
  shift
  openssl req -new "${engine[@]}" "$@" -nodes -keyout "$work/$name.key" -out "$work/$name.csr" \
    -subj "/CN=Подписант $name" -utf8 2>/dev/null
  printf 'keyUsage=critical,digitalSignature,nonRepudiation\n' >"$work/ext"
  openssl x509 -req -in "$work/$name.csr" -CA "$here/roots/root.crt" -CAkey "$work/root.key" \
    -CAserial "$work/root.srl" -CAcreateserial -days "$days" -extfile "$work/ext" -out "$work/$name.crt" \
    "${engine[@]}" 2>/dev/null
  cat "$work/$name.crt" "$work/$name.key" >"$work/$name.pem"
}

# sign NAME SIGNER [ENGINE...]: NAME.sig, a detached DER signature of the content by SIGNER.
sign() {
  local name="$1" signer="$2"
  shift 2
  openssl cms -sign -binary -nosmimecap -in "$here/content.txt" -signer "$work/$signer.pem" -outform DER \
    -out "$seeds/$name.sig" "$@"
}

engine=()
issue rsa -newkey rsa:2048
issue ec -newkey ec -pkeyopt ec_paramgen_curve:prime256v1
cp "$work/ec.pem" "$here/signer.pem"
sign rsa rsa
sign ec ec -md sha256
openssl cms -resign -binary -nosmimecap -inform DER -in "$seeds/rsa.sig" -content "$here/content.txt" \
  -signer "$work/ec.pem" -outform DER -out "$seeds/rsa-ec.sig"
openssl base64 -in "$seeds/ec.sig" -out "$seeds/ec-base64.sig"
openssl cms -cmsout -inform DER -in "$seeds/rsa.sig" -outform PEM -out "$seeds/rsa-pem.sig"
if openssl engine gost -t >/dev/null 2>&1; then
  engine=(-engine gost)
  issue gost -newkey gost2012_256 -pkeyopt paramset:A
  sign gost gost "${engine[@]}" -md md_gost12_256
fi
ls -l "$seeds"
