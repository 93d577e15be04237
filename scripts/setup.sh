#!/bin/bash
# Installs what the build and the tests need, from Debian's own packages, and
# only what is missing; with everything present it does nothing at all.
set -euo pipefail

packages=(
    g++ make cmake googletest            # native builds and their tests
    mingw-w64                            # the Windows cross-compilers (posix threads)
    wine wine64                          # running the Windows programs (x64 only)
    xvfb xauth x11-utils xdotool         # a display of their own for Wine
    imagemagick                          # generating the updater's icon
    perl                                 # a monotonic clock for timing host tools (benchmarks)
    osslsigncode openssl                 # signing the release and the signing tests
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${missing[@]}"
