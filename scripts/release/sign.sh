#!/bin/bash
# Signs the shipped programs with Authenticode and verifies them.
#
#   scripts/release/sign.sh FROM_DIR TO_DIR   sign FROM_DIR's programs into TO_DIR
#   scripts/release/sign.sh --check           only check that the key opens
#
# The key comes from the environment: TV_SIGN_PKCS12, a PKCS#12 file with the
# code-signing certificate, its key and its chain, and TV_SIGN_PASSWORD_FILE, a
# file holding its password on one line. osslsigncode reads that file itself
# (-readpass) and openssl gets it through a pipe: the password is never an
# argument, never printed and never written anywhere else.
# TV_SIGN_TIMESTAMP_URL (optional) names an RFC 3161 time-stamp server;
# TV_SIGN_CAFILE (optional) the authorities the signatures must verify against,
# by default the system's (/etc/ssl/certs/ca-certificates.crt).
#
# Each program is signed with SHA-256 and the description "Tarn Vosk" into a
# temporary folder beside TO_DIR, verified, and checked to be the program it
# was given plus a signature; TO_DIR appears only when every program passed.
# On any failure it says why, exits 1 and leaves nothing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=programs.sh
. "$here/programs.sh"

fail() {
    echo "sign: $*" >&2
    exit 1
}

check_key() {
    local p12=${TV_SIGN_PKCS12:-} password=${TV_SIGN_PASSWORD_FILE:-}
    [ -n "$p12" ] || fail "TV_SIGN_PKCS12 is not set (the PKCS#12 file to sign with)"
    [ -n "$password" ] || fail "TV_SIGN_PASSWORD_FILE is not set (the file holding the key's password)"
    [ -f "$p12" ] && [ -r "$p12" ] || fail "cannot read the key TV_SIGN_PKCS12=$p12"
    [ -f "$password" ] && [ -r "$password" ] || fail "cannot read the password file TV_SIGN_PASSWORD_FILE=$password"
    # osslsigncode takes the whole file but its last line end as the password.
    [ "$(wc -l <"$password")" -le 1 ] || fail "TV_SIGN_PASSWORD_FILE must hold the password alone, on one line"
    # Through a pipe, the line end (LF or CRLF) left off as osslsigncode does;
    # older key files need the algorithms OpenSSL 3 keeps in its legacy provider.
    opens() { sed 's/\r$//' "$password" | openssl pkcs12 "$@" -in "$p12" -passin stdin -noout >/dev/null 2>&1; }
    opens || opens -legacy ||
        fail "the password in TV_SIGN_PASSWORD_FILE does not open TV_SIGN_PKCS12=$p12 (wrong password, or not a PKCS#12 file)"

    if [ -n "${TV_SIGN_CAFILE:-}" ] && ! [ -r "$TV_SIGN_CAFILE" ]; then
        fail "cannot read the authorities to verify against, TV_SIGN_CAFILE=$TV_SIGN_CAFILE"
    fi
}

if [ "${1:-}" = --check ] && [ $# -eq 1 ]; then
    check_key
    exit 0
fi
if [ $# -ne 2 ]; then
    echo "usage: $0 FROM_DIR TO_DIR | --check" >&2
    exit 2
fi
from=$1
to=$2
[ ! -e "$to" ] || fail "$to exists already"
check_key

work=$(mktemp -d "$(dirname "$to")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/signed"

stamp=()
if [ -n "${TV_SIGN_TIMESTAMP_URL:-}" ]; then
    stamp=(-ts "$TV_SIGN_TIMESTAMP_URL")
fi
trust=()
if [ -n "${TV_SIGN_CAFILE:-}" ]; then
    trust=(-CAfile "$TV_SIGN_CAFILE")
fi

for program in "${shipped_programs[@]}"; do
    [ -f "$from/$program" ] || fail "no $program in $from"
    signed="$work/signed/$program"
    if ! osslsigncode sign -pkcs12 "$TV_SIGN_PKCS12" -readpass "$TV_SIGN_PASSWORD_FILE" -h sha256 -n "Tarn Vosk" \
        "${stamp[@]}" -in "$from/$program" -out "$signed" >"$work/sign.log" 2>&1; then
        sed 's/^/    /' "$work/sign.log" >&2
        fail "signing $program failed (see osslsigncode's report above)"
    fi
    if ! osslsigncode verify "${trust[@]}" -in "$signed" >"$work/verify.log" 2>&1; then
        sed 's/^/    /' "$work/verify.log" >&2
        fail "the signature of $program does not verify${TV_SIGN_CAFILE:+ against $TV_SIGN_CAFILE} (see above)"
    fi
    # The signature is all that was added: without it, the bytes that were built.
    osslsigncode remove-signature -in "$signed" -out "$work/unsigned" >/dev/null 2>&1 &&
        cmp -s "$work/unsigned" "$from/$program" ||
        fail "$program signed is not $from/$program plus a signature"
    rm -f "$work/unsigned"
    chmod 0755 "$signed"
    signer=$(sed -n 's/^[[:space:]]*Subject: //p' "$work/verify.log" | head -1)
    echo "sign: $program signed (SHA-256, \"Tarn Vosk\") by $signer and verified" >&2
done

mv "$work/signed" "$to"
