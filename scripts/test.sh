#!/bin/bash
# The test command: sets up the machine, then configures, builds and tests the
# native presets (simulated Windows, sanitizers) and the windows preset (the
# real programs under Wine, inside scripts/rig), warnings as errors throughout.
# Beside the windows preset's tests it runs scripts/check_release.sh: the
# release command in a scratch copy of the sources, signed with a throw-away
# key, and its programs compared byte for byte with the windows build's.
#
# The three presets go side by side, each configure, build and test one after
# the other: the windows one first in line for the processor, since most of
# its tests' time is waiting (its programs' own timers and retries) and they
# should wait while the native builds compute; the native presets and the
# release check take what processor time is left (nice 19), which also keeps
# them from slowing the Windows programs' own timing. Each phase's output
# goes to a log under build/test-logs/, the console gets a line when a phase
# ends, with its time; at the end come each ctest's output and the release
# check's, then a summary with every phase's time. Exits nonzero if anything
# failed.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

logs="$root/build/test-logs"
began=$EPOCHREALTIME

# Seconds since $1 (an EPOCHREALTIME), to a tenth.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# phase NAME COMMAND...: runs COMMAND with its output in $logs/NAME.log and
# records how long it took and how it ended ($logs/NAME.time, NAME.status).
phase() {
    local name=$1
    shift
    local start=$EPOCHREALTIME
    "$@" >"$logs/$name.log" 2>&1
    local status=$?
    local took
    took=$(since "$start")
    echo "$took" >"$logs/$name.time"
    echo "$status" >"$logs/$name.status"
    if [ "$status" -eq 0 ]; then
        echo "== $name: done in $took s" >&2
    else
        echo "== $name: FAILED (exit $status) after $took s, output in $logs/$name.log" >&2
    fi
    return "$status"
}

mkdir -p "$root/build"
rm -rf "$logs"
mkdir -p "$logs"
phase setup scripts/setup.sh || { cat "$logs/setup.log"; echo "test: setup failed" >&2; exit 1; }

# Build jobs per preset: the processors plus one, at most the presets' 8.
cores=$(nproc)
jobs=$((cores + 1 > 8 ? 8 : cores + 1))

# track PRESET [WRAPPER...]: configure, build, then ctest (inside WRAPPER).
track() {
    local preset=$1
    shift
    phase "$preset.configure" cmake --preset "$preset" -DTV_WARNINGS_AS_ERRORS=ON || return
    phase "$preset.build" cmake --build --preset "$preset" --parallel "$jobs" || return
    if [ "$preset" = windows ]; then
        # The release check builds on its own (no Wine), from this build's programs on.
        phase release-check nice -n 19 scripts/check_release.sh "$root/build/windows/bin" &
    fi
    phase "$preset.test" "$@" ctest --preset "$preset"
    wait
}

track windows scripts/rig "$root/build/windows" &
(renice -n 19 -p "$BASHPID" >/dev/null; track native) &
(renice -n 19 -p "$BASHPID" >/dev/null; track native-tsan) &
wait

failed=0
declare -A outcome
for preset in native native-tsan windows; do
    log="$logs/$preset.test.log"
    if [ -e "$log" ]; then
        echo
        echo "== $preset: test ($(cat "$logs/$preset.test.time") s)"
        cat "$log"
        status=$(cat "$logs/$preset.test.status")
        summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -1)
        outcome[$preset]="${summary:-ctest printed no summary} (exit $status)"
        if [ "$status" -ne 0 ] || [ -z "$summary" ]; then failed=1; fi
    else
        for step in configure build; do
            if [ -e "$logs/$preset.$step.status" ] && [ "$(cat "$logs/$preset.$step.status")" -ne 0 ]; then
                echo
                echo "== $preset: $step failed"
                cat "$logs/$preset.$step.log"
                outcome[$preset]="$step failed"
            fi
        done
        failed=1
    fi
done

if [ -e "$logs/release-check.status" ]; then
    echo
    echo "== release check ($(cat "$logs/release-check.time") s)"
    cat "$logs/release-check.log"
    status=$(cat "$logs/release-check.status")
    checks=$(grep -c '^release check: ok:' "$logs/release-check.log")
    problems=$(grep -c '^release check: FAILED:' "$logs/release-check.log")
    if [ "$status" -eq 0 ]; then
        outcome[release]="$checks checks ok: rebuilt programs identical, release signed and verified, notices cover what was linked"
    else
        outcome[release]="$checks checks ok, $problems failed (exit $status)"
        failed=1
    fi
else
    outcome[release]="not run (the windows build failed)"
    failed=1
fi

# time PHASE: the phase's seconds, or "-" when it did not run.
time_of() { if [ -e "$logs/$1.time" ]; then echo "$(cat "$logs/$1.time") s"; else echo "-"; fi; }

echo
echo "== summary"
for preset in native native-tsan windows release; do
    echo "$preset: ${outcome[$preset]:-not run}"
done
echo
echo "== times (wall clock; the presets run side by side, on $cores processors)"
echo "setup: $(time_of setup)"
for preset in windows native native-tsan; do
    echo "$preset: configure $(time_of "$preset.configure"), build $(time_of "$preset.build"), test $(time_of "$preset.test")"
done
echo "release check: $(time_of release-check) (beside the windows tests)"
echo "total: $(since "$began") s"
exit "$failed"
