#!/bin/bash
# Part of the test command: runs the release command in a scratch copy of the
# sources (another folder, another time) and checks what it made against the
# test build's programs.
#
#   scripts/check_release.sh BIN_DIR
#
# - A wrong password stops release.sh before anything is built, with no dist/.
# - With a throw-away key (tests/windows/release/make_test_signer.sh) it signs:
#   dist/ holds the two programs, THIRD-PARTY-NOTICES.txt and SHA256SUMS only,
#   `sha256sum -c` passes and both signatures verify against the throw-away
#   authority.
# - Every static library the links used (read from the release build's linker
#   maps) is named under its package in THIRD-PARTY-NOTICES.txt, with that
#   package's copyright file; notices lacking a package or a line are refused.
# - Byte-identical rebuilds: release.sh's unsigned programs equal BIN_DIR's
#   byte for byte (else the file and its first differing offset are named), and
#   so do the signed ones once their signature is removed.
# Prints one line per check and exits nonzero if any failed.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "$1")
# shellcheck source=release/programs.sh
. "$root/scripts/release/programs.sh"
# shellcheck source=release/notices.sh
. "$root/scripts/release/notices.sh"

scratch=$(mktemp -d /tmp/tv-release-check.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
src="$scratch/src"
key="$scratch/key"
failed=0
ok() { echo "release check: ok: $*"; }
bad() { echo "release check: FAILED: $*"; failed=1; }

mkdir "$src"
tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$src" -xf - ||
    { bad "could not copy the sources to $src"; exit 1; }
"$root/tests/windows/release/make_test_signer.sh" "$key" || { bad "could not make the throw-away signer"; exit 1; }
password=$(cat "$key/password")

# A wrong password: stopped before the build, nothing made, the password unsaid.
TV_SIGN_PKCS12="$key/signer.p12" TV_SIGN_PASSWORD_FILE="$key/wrong-password" \
    "$src/scripts/release.sh" >"$scratch/wrong.log" 2>&1
status=$?
if [ "$status" -ne 0 ] && [ ! -e "$src/dist" ] && [ ! -e "$src/build/release" ] &&
    grep -q 'does not open' "$scratch/wrong.log"; then
    ok "a wrong password stops release.sh before the build, without dist/: $(grep -m1 'does not open' "$scratch/wrong.log")"
else
    bad "release.sh with a wrong password (exit $status):"; sed 's/^/    /' "$scratch/wrong.log"
fi

# The release itself, signed.
TV_SIGN_PKCS12="$key/signer.p12" TV_SIGN_PASSWORD_FILE="$key/password" TV_SIGN_CAFILE="$key/ca.pem" \
    "$src/scripts/release.sh" >"$scratch/release.log" 2>&1
status=$?
if grep -qF "$password" "$scratch/wrong.log" "$scratch/release.log"; then
    bad "release.sh printed the key's password"
fi
if [ "$status" -ne 0 ]; then
    bad "release.sh with the throw-away key (exit $status):"; sed 's/^/    /' "$scratch/release.log"
    exit 1
fi
sed -n '/^release: made/,$p' "$scratch/release.log" | grep -v '^\[' | sed 's/^/    /'
expected=$(printf '%s\n' "${shipped_programs[@]}" "$notices_file" SHA256SUMS | sort)
if [ "$(ls -A "$src/dist" | sort)" = "$expected" ]; then ok "dist/ holds $(echo $expected)"
else bad "dist/ holds: $(ls -A "$src/dist" | tr '\n' ' ')"; fi
if (cd "$src/dist" && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c SHA256SUMS"
else bad "sha256sum -c SHA256SUMS"; fi

for program in "${shipped_programs[@]}"; do
    if osslsigncode verify -CAfile "$key/ca.pem" -in "$src/dist/$program" >"$scratch/verify.log" 2>&1 &&
        grep -q '^Signature verification: ok' "$scratch/verify.log"; then
        ok "dist/$program: the signature verifies against the throw-away authority"
    else
        bad "dist/$program: the signature does not verify:"; sed 's/^/    /' "$scratch/verify.log"
    fi
done

# The notices against what the linker took.
if problems=$(check_notices "$src" "$src/build/release/bin" "$src/dist/$notices_file"); then
    ok "every static library the link used has its package's notice in $notices_file ($(grep -c '^    linked in:' "$src/dist/$notices_file") linked in, $(grep -c '^    import library:' "$src/dist/$notices_file") import libraries; packages $(sed -n 's/^Package: //p' "$src/dist/$notices_file" | paste -sd, | sed 's/,/, /g'))"
else
    bad "$notices_file does not cover what the link used:"; sed 's/^/    /' <<<"$problems"
fi
# The same check refuses notices lacking a package's section, or a line of a
# copyright file (here the last one's last line).
first_package=$(sed -n 's/^Package: \([^ ]*\) .*/\1/p' "$src/dist/$notices_file" | head -1)
awk -v p="Package: $first_package " 'index($0, p) == 1 { skip = 1; next } skip && /^    / { next } { skip = 0; print }' \
    "$src/dist/$notices_file" >"$scratch/lacking-package.txt"
head -n -1 "$src/dist/$notices_file" >"$scratch/lacking-line.txt"
for tampered in lacking-package lacking-line; do
    if problems=$(check_notices "$src" "$src/build/release/bin" "$scratch/$tampered.txt"); then
        bad "the notices check passes $tampered.txt, a copy of $notices_file $(tr - ' ' <<<"$tampered")"
    else
        ok "the notices check refuses $tampered.txt: $(head -1 <<<"$problems")"
    fi
done

# Byte for byte: first differing offset, or the hash both share.
compare() {  # compare LABEL FILE-A FILE-B
    local difference
    if [ ! -f "$2" ] || [ ! -f "$3" ]; then
        bad "$1: missing $([ -f "$2" ] || echo "$2") $([ -f "$3" ] || echo "$3")"
        return
    fi
    if difference=$(cmp "$2" "$3" 2>&1); then
        ok "$1: identical, sha256 $(sha256sum "$2" | cut -d' ' -f1)"
        return
    fi
    local byte
    byte=$(sed -n 's/.*differ: byte \([0-9]*\).*/\1/p' <<<"$difference")
    if [ -n "$byte" ]; then
        bad "$1: differ, first at offset $((byte - 1)) ($(printf '0x%x' $((byte - 1))))"
    else
        bad "$1: differ: $difference"
    fi
}
echo "release check: rebuild: $bin against a second build from a copy of the sources in $src, built by release.sh in $src/build/release"
for program in "${shipped_programs[@]}"; do
    compare "rebuild: $program" "$bin/$program" "$src/build/release/bin/$program"
    osslsigncode remove-signature -in "$src/dist/$program" -out "$scratch/unsigned.exe" >/dev/null 2>&1
    compare "rebuild: dist/$program without its signature" "$bin/$program" "$scratch/unsigned.exe"
    rm -f "$scratch/unsigned.exe"
done
# The notices written again, later, from the maps in another folder.
mkdir "$scratch/maps"
cp "$src/build/release/bin/"*.map "$scratch/maps/"
write_notices "$src" "$scratch/maps" "$scratch/$notices_file" || bad "could not write $notices_file again"
compare "rebuild: $notices_file" "$src/dist/$notices_file" "$scratch/$notices_file"
exit "$failed"
