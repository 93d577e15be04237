#!/bin/bash
# The test command: sets up the machine, then configures, builds and tests the
# native presets (simulated Windows, sanitizers) and the windows preset (the
# real programs under Wine, inside scripts/rig), warnings as errors throughout.
# Exits nonzero if anything failed; ends with each ctest's summary.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh || { echo "test: setup failed" >&2; exit 1; }

declare -A outcome
failed=0

# run_preset PRESET [WRAPPER...]: configure, build, then ctest (inside WRAPPER).
run_preset() {
    local preset=$1
    shift
    local log="$root/build/$preset.ctest.log"
    mkdir -p "$root/build"
    echo "== $preset: configure and build" >&2
    if ! cmake --preset "$preset" -DTV_WARNINGS_AS_ERRORS=ON >/dev/null; then
        outcome[$preset]="configure failed"
        failed=1
        return
    fi
    if ! cmake --build --preset "$preset"; then
        outcome[$preset]="build failed"
        failed=1
        return
    fi
    echo "== $preset: test" >&2
    "$@" ctest --preset "$preset" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local summary
    summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -1)
    outcome[$preset]="${summary:-ctest printed no summary} (exit $status)"
    if [ "$status" -ne 0 ] || [ -z "$summary" ]; then
        failed=1
    fi
}

run_preset native
run_preset native-tsan
run_preset windows scripts/rig "$root/build/windows"

echo
echo "== summary"
for preset in native native-tsan windows; do
    echo "$preset: ${outcome[$preset]:-not run}"
done
exit "$failed"
