#!/bin/bash
# Signing end to end, on the host inside the rig (ctest's release.signing):
#
#   signing_test.sh BIN_DIR WORK_DIR
#
# With a throw-away authority and code-signing certificate made here,
# scripts/release/sign.sh signs BIN_DIR's shipped programs; both verify against
# that authority, a signed program with one byte changed does not, and every
# way signing can fail (a missing key, a wrong password, a signature the given
# authorities do not vouch for) stops it with its message and leaves nothing
# behind. Last, the signed programs run under Wine beside release_runs_e2e.exe:
# the service starts and stops beside the stand-in, the updater refuses outside
# a package and ends.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$(realpath "$1")
work=$(realpath -m "$2")
sign="$root/scripts/release/sign.sh"
# shellcheck source=../../../scripts/release/programs.sh
. "$root/scripts/release/programs.sh"

failed=0
ok() { echo "signing: ok: $*"; }
bad() { echo "signing: FAILED: $*"; failed=1; }

rm -rf "$work"
mkdir -p "$work"
key="$work/key"
"$here/make_test_signer.sh" "$key" || { bad "could not make the throw-away signer"; exit 1; }
export TV_SIGN_PKCS12="$key/signer.p12" TV_SIGN_PASSWORD_FILE="$key/password" TV_SIGN_CAFILE="$key/ca.pem"
unset TV_SIGN_TIMESTAMP_URL

# Signed and verified.
signed="$work/signed"
if "$sign" "$bin" "$signed" 2>"$work/sign.log"; then ok "sign.sh signed both programs"
else bad "sign.sh:"; sed 's/^/    /' "$work/sign.log"; exit 1; fi
for program in "${shipped_programs[@]}"; do
    log="$work/verify-$program.log"
    if osslsigncode verify -CAfile "$key/ca.pem" -in "$signed/$program" >"$log" 2>&1 &&
        grep -q '^Signature verification: ok' "$log" && grep -q 'Text description: Tarn Vosk$' "$log" &&
        grep -q '^Message digest algorithm *: SHA256' "$log"; then
        ok "$program: SHA-256, \"Tarn Vosk\", verifies against the throw-away authority"
    else
        bad "$program does not verify as signed:"; sed 's/^/    /' "$log"
    fi
done

# One byte changed, in the middle of the code.
changed="$work/changed-updater.exe"
cp "$signed/updater.exe" "$changed"
offset=$((0x1800))
old=$(od -An -tu1 -j "$offset" -N1 "$changed" | tr -d ' ')
printf "\\$(printf '%03o' $(((old + 1) % 256)))" | dd of="$changed" bs=1 seek="$offset" conv=notrunc 2>/dev/null
if cmp -s "$changed" "$signed/updater.exe"; then
    bad "the byte at $offset was not changed"
elif osslsigncode verify -CAfile "$key/ca.pem" -in "$changed" >"$work/changed.log" 2>&1; then
    bad "updater.exe with the byte at $offset changed still verifies"
else
    ok "updater.exe with one byte changed (offset $offset) fails verification: $(grep -m1 -i 'MISMATCH\|failed' "$work/changed.log" | tr -s ' ')"
fi

# Each failure: sign.sh exits 1 with its message, and neither the output
# folder nor a temporary one is left.
expect_refusal() {  # expect_refusal LABEL MESSAGE-PATTERN [VAR=VALUE...]
    local label=$1 pattern=$2
    shift 2
    local out="$work/refused"
    rm -rf "$out"
    env "$@" "$sign" "$bin" "$out" >"$work/refused.log" 2>&1
    local status=$?
    local leftovers
    leftovers=$(find "$work" -maxdepth 1 -name '.signing.*')
    if [ "$status" -eq 1 ] && [ ! -e "$out" ] && [ -z "$leftovers" ] && grep -q "$pattern" "$work/refused.log"; then
        ok "$label: stopped, nothing left: $(grep -m1 "$pattern" "$work/refused.log")"
    else
        bad "$label: exit $status, output $([ -e "$out" ] && echo left || echo none), temporary ${leftovers:-none}:"
        sed 's/^/    /' "$work/refused.log"
    fi
    if grep -qF "$(cat "$key/password")" "$work/refused.log"; then bad "$label: the password was printed"; fi
}
expect_refusal "a missing key file" "cannot read the key" TV_SIGN_PKCS12="$key/missing.p12"
expect_refusal "a missing password file" "cannot read the password file" TV_SIGN_PASSWORD_FILE="$key/missing"
expect_refusal "a wrong password" "does not open" TV_SIGN_PASSWORD_FILE="$key/wrong-password"
expect_refusal "a signature the given authority does not vouch for" "does not verify" TV_SIGN_CAFILE="$key/other-ca.pem"

# The signed programs at work under Wine.
run="$work/run"
mkdir -p "$run"
cp "$signed"/*.exe "$run/"
for helper in release_runs_e2e.exe TarnVosk.exe TarnVosk-next.exe; do cp "$bin/$helper" "$run/"; done
if "$root/scripts/wine-run" "$run/release_runs_e2e.exe" >"$work/run.log" 2>&1 &&
    grep -q '^\[  PASSED  \] 2 tests' "$work/run.log"; then
    ok "under Wine the signed service host starts and stops beside the stand-in, and the signed updater refuses outside a package and ends"
else
    bad "the signed programs under Wine:"; sed 's/^/    /' "$work/run.log"
fi

if [ "$failed" -eq 0 ]; then rm -rf "$work"; fi
exit "$failed"
