#!/bin/bash
# The service host benchmark: TarnVoskService.exe installed through Wine's
# service manager beside the stand-in TarnVosk.exe. Run inside the rig (by
# scripts/bench.sh, or alone: scripts/rig build/bench scripts/bench/30-service.sh)
# after the windows preset is built. Prints its Markdown tables on stdout,
# progress on stderr; fails only when something breaks, never on a figure.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/windows/bin/service_bench.exe"
runs="${TV_BENCH_SERVICE_RUNS:-20}"

if [ -z "${WINEPREFIX:-}" ]; then
    echo "30-service: run this under scripts/rig" >&2
    exit 2
fi
if [ ! -f "$bench" ]; then
    echo "30-service: $bench is missing; build the windows preset first" >&2
    exit 1
fi

scratch="$root/build/bench/service"
rm -rf "$scratch"
mkdir -p "$scratch"
folder=$(winepath -w "$scratch" 2>/dev/null | tr -d '\r')

# Whatever happened, the service goes and no stand-in of ours is left running.
cleanup() {
    local status=$?
    trap - EXIT
    if ! "$root/scripts/wine-run" "$bench" --cleanup "$folder" >&2; then
        echo "30-service: cleaning up failed" >&2
        [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"
}
trap cleanup EXIT

echo "30-service: measuring in $scratch ($runs runs per latency, then one minute of sampling)" >&2
tables="$scratch/tables.md"
"$root/scripts/wine-run" "$bench" "$folder" "$runs" >"$tables"
tr -d '\r' <"$tables"
