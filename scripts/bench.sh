#!/bin/bash
# The benchmark command: builds the Windows programs and runs every benchmark
# (scripts/bench/*.sh, in name order) inside a throw-away Wine rig of its own.
# Each benchmark prints a Markdown table with its figures; the tables are also
# written to build/bench/results.md. Figures only: nothing here passes or fails
# on speed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
results="$root/build/bench/results.md"

if [ "${1:-}" != "--inside-rig" ]; then
    cd "$root"
    scripts/setup.sh
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    mkdir -p "$root/build/bench"
    exec scripts/rig "$root/build/bench" "$0" --inside-rig
fi

: >"$results"
shopt -s nullglob
for part in "$root"/scripts/bench/*.sh; do
    echo "== $(basename "$part" .sh)" >&2
    "$part" | tee -a "$results"
    echo | tee -a "$results"
done
echo "bench: tables written to $results" >&2
