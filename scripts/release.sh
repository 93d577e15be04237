#!/bin/bash
# The release command: builds the windows preset from a clean build folder of
# its own (build/release; the developer's build/windows is left alone), copies
# the shipped programs into dist/, signs them when a key is given (see
# scripts/release/sign.sh for TV_SIGN_PKCS12, TV_SIGN_PASSWORD_FILE,
# TV_SIGN_TIMESTAMP_URL and TV_SIGN_CAFILE), writes dist/THIRD-PARTY-NOTICES.txt
# from the linker's maps of the programs (see scripts/release/notices.sh) and
# dist/SHA256SUMS, and prints each program's version and hash.
#
# dist/ holds what one successful run made and nothing else: it is removed
# first, and put in place only once everything in it is done.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=release/programs.sh
. scripts/release/programs.sh
# shellcheck source=release/notices.sh
. scripts/release/notices.sh

build="$root/build/release"
dist="$root/dist"

fail() {
    echo "release: FAILED: $*" >&2
    exit 1
}

rm -rf "$dist"

signing=0
if [ -n "${TV_SIGN_PKCS12:-}${TV_SIGN_PASSWORD_FILE:-}" ]; then
    # Before the build: a key that does not open stops the release at once.
    scripts/release/sign.sh --check || fail "the signing key is not usable; nothing was built"
    signing=1
fi

scripts/setup.sh || fail "setup failed"
rm -rf "$build"
echo "== release: configure and build the windows preset in $build" >&2
# Each program's link map lands beside it (bin/PROGRAM.map): the notices are
# written from what the linker took. The map changes nothing in the program.
cmake --preset windows -B "$build" -DTV_WARNINGS_AS_ERRORS=ON -DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=%.map >/dev/null ||
    fail "configure failed"
cmake --build "$build" --parallel 8 --target TarnVoskService updater >&2 || fail "build failed"

stage=$(mktemp -d "$build/dist.XXXXXX")
if [ "$signing" -eq 1 ]; then
    echo "== release: sign" >&2
    scripts/release/sign.sh "$build/bin" "$stage/dist" || fail "signing failed; nothing was released"
else
    mkdir "$stage/dist"
    for program in "${shipped_programs[@]}"; do
        cp "$build/bin/$program" "$stage/dist/"
    done
fi
write_notices "$root" "$build/bin" "$stage/dist/$notices_file" || fail "could not write $notices_file"
(cd "$stage/dist" && sha256sum "${shipped_programs[@]}" "$notices_file" >SHA256SUMS) || fail "could not write SHA256SUMS"
mv "$stage/dist" "$dist"
rmdir "$stage"

echo "release: made $dist ($([ "$signing" -eq 1 ] && echo "signed" || echo "unsigned: no TV_SIGN_PKCS12 given"))"
for program in "${shipped_programs[@]}"; do
    printf '  %-24s version %-9s sha256 %s\n' "$program" "$(file_version "$dist/$program")" \
        "$(sha256sum "$dist/$program" | cut -d' ' -f1)"
done
printf '  %-24s %s bytes, the notices of: %s\n' "$notices_file" "$(wc -c <"$dist/$notices_file")" \
    "$(sed -n 's/^Package: \([^ ]*\) .*/\1/p' "$dist/$notices_file" | paste -sd' ')"
echo "  SHA256SUMS               (check with: cd dist && sha256sum -c SHA256SUMS)"
