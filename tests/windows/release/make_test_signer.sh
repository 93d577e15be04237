#!/bin/bash
# Makes a throw-away certificate authority and a code-signing certificate it
# issued, for the signing tests only, with openssl:
#
#   make_test_signer.sh FOLDER
#
# FOLDER (created) then holds ca.pem (the authority), signer.p12 (certificate,
# key and chain, as TV_SIGN_PKCS12 takes it), password (its random password, as
# TV_SIGN_PASSWORD_FILE), wrong-password, and other-ca.pem, an authority that
# issued nothing here. Both certificates are valid for two days from now.
set -euo pipefail

out=$1
mkdir -p "$out"
cd "$out"
umask 077

openssl rand -hex 16 >password
echo "not the password" >wrong-password

authority() {  # authority NAME FILE-STEM
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/O=Tarn Vosk tests/CN=$1" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -keyout "$2.key" -out "$2.pem" 2>/dev/null
}
authority "Throw-away test authority" ca
authority "Unrelated test authority" other-ca

openssl req -newkey rsa:2048 -nodes -subj "/O=Nalvern Software/CN=Nalvern Software (test signing)" \
    -keyout signer.key -out signer.csr 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >signer.ext
openssl x509 -req -days 2 -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -extfile signer.ext \
    -out signer.pem 2>/dev/null
openssl pkcs12 -export -in signer.pem -inkey signer.key -certfile ca.pem -passout file:password -out signer.p12
rm -f signer.key signer.csr ca.key other-ca.key
