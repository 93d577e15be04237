#!/bin/bash
# The test command: sets up the machine, then configures, builds and tests the
# native presets (simulated Windows, sanitizers) and the windows preset (the
# real programs under Wine, inside scripts/rig), warnings as errors throughout.
# Beside the windows preset's tests it runs scripts/check_release.sh: the
# release command in a scratch copy of the sources, signed with a throw-away
# key, and its programs compared byte for byte with the windows build's.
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
    if [ "$preset" = windows ]; then
        start_release_check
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

# The release check builds on its own (no Wine), so it runs while the windows
# tests do, from their build's programs on.
release_check_pid=""
release_check_log="$root/build/release-check.log"
start_release_check() {
    echo "== release check (in the background, log $release_check_log)" >&2
    scripts/check_release.sh "$root/build/windows/bin" >"$release_check_log" 2>&1 &
    release_check_pid=$!
}
finish_release_check() {
    if [ -z "$release_check_pid" ]; then
        outcome[release]="not run (the windows build failed)"
        failed=1
        return
    fi
    wait "$release_check_pid"
    local status=$?
    echo "== release check" >&2
    cat "$release_check_log"
    local checks problems
    checks=$(grep -c '^release check: ok:' "$release_check_log")
    problems=$(grep -c '^release check: FAILED:' "$release_check_log")
    if [ "$status" -eq 0 ]; then
        outcome[release]="$checks checks ok: rebuilt programs identical, release signed and verified, notices cover what was linked"
    else
        outcome[release]="$checks checks ok, $problems failed (exit $status)"
        failed=1
    fi
}

run_preset native
run_preset native-tsan
run_preset windows scripts/rig "$root/build/windows"
finish_release_check

echo
echo "== summary"
for preset in native native-tsan windows release; do
    echo "$preset: ${outcome[$preset]:-not run}"
done
exit "$failed"
