#!/bin/bash
# Folder-mirror throughput: the updater's MirrorFolder over the real calls,
# side by side with Wine's xcopy, a bare FindFirstFileW/CopyFileW loop and the
# host's cp -r, on one generated package, into an empty installation folder
# and over an older copy. Runs inside the rig (scripts/bench.sh) after the
# windows preset is built. Prints a Markdown table and notes on stdout,
# progress on stderr; fails only when a tool fails or a copy does not match.
#
#   TV_BENCH_MIRROR_ROUNDS=N   rounds (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/windows/bin/mirror_bench.exe"
wine_run="$root/scripts/wine-run"
scratch="$root/build/bench/mirror"
rounds=${TV_BENCH_MIRROR_ROUNDS:-5}

say() { echo "mirror: $*" >&2; }
fail() {
    say "FAILED: $*"
    exit 1
}

[ -f "$bench" ] || fail "$bench is missing: build the windows preset first"
[ -n "${WINEPREFIX:-}" ] || fail "run this inside scripts/rig"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || fail "TV_BENCH_MIRROR_ROUNDS must be a positive number"
perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e 1 2>/dev/null || fail "perl with Time::HiRes is needed to time cp"

cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$scratch"
mkdir -p "$scratch"
package="$scratch/package"
older="$scratch/older"
dest="$scratch/install"
times="$scratch/times"
: >"$times"

# Wine sees the host's files through Z:.
win() { printf 'Z:%s' "${1//\//\\}"; }

# One line from the benchmark program: seconds, files tried, files copied.
windows_tool() {
    local out
    out=$("$wine_run" "$bench" "$@") || fail "mirror_bench $1 failed"
    printf '%s\n' "${out//$'\r'/}"
}

# cp -r by the monotonic clock, its fork and exec included (as xcopy's start is).
timed_cp() {
    perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e '
        my $start = clock_gettime(CLOCK_MONOTONIC);
        system(@ARGV) == 0 or exit 1;
        printf "%.6f\n", clock_gettime(CLOCK_MONOTONIC) - $start;' cp -r "$package/." "$dest" ||
        fail "cp -r failed"
}

say "generating the package and an older copy of it"
summary=$(windows_tool generate "$(win "$package")" 1)
read -r folders files bytes <<<"$summary"
windows_tool generate "$(win "$older")" 2 >/dev/null
[ "$(find "$package" -type f | wc -l)" -eq "$files" ] || fail "the package does not hold $files files"

# The installation before a run: an empty folder, or the older copy.
prepare() {
    rm -rf "$dest"
    mkdir "$dest"
    if [ "$1" = over ]; then cp -r "$older/." "$dest"; fi
}

run_tool() {
    local scenario=$1 tool=$2 seconds tried copied
    prepare "$scenario"
    case "$tool" in
        cp) seconds=$(timed_cp) ;;
        *)
            local out
            out=$(windows_tool "$tool" "$(win "$package")" "$(win "$dest")")
            read -r seconds tried copied <<<"$out"
            if [ "$tool" != xcopy ] && { [ "$tried" -ne "$files" ] || [ "$copied" -ne "$files" ]; }; then
                fail "$tool ($scenario) tried $tried and copied $copied of $files files"
            fi
            ;;
    esac
    diff -rq "$package" "$dest" >/dev/null || fail "$tool ($scenario): the installation does not match the package"
    echo "$scenario $tool $seconds" >>"$times"
    say "  $scenario $tool ${seconds}s"
}

# What starting xcopy costs: one small file into an existing folder.
run_xcopy_start() {
    local one out seconds
    one=$(find "$package" -maxdepth 1 -type f -size -64k -print -quit)
    rm -rf "$scratch/one" && mkdir "$scratch/one"
    out=$(windows_tool xcopy-start "$(win "$one")" "$(win "$scratch/one")")
    read -r seconds _ <<<"$out"
    cmp -s "$one" "$scratch/one/$(basename "$one")" || fail "xcopy of one file did not copy it"
    echo "start xcopy-start $seconds" >>"$times"
}

tools=(mirror bare xcopy cp)
for ((round = 0; round < rounds; round++)); do
    say "round $((round + 1)) of $rounds"
    order=("${tools[@]:round % 4}" "${tools[@]:0:round % 4}")
    for scenario in empty over; do
        for tool in "${order[@]}"; do run_tool "$scenario" "$tool"; done
    done
    run_xcopy_start
done

# Median, minimum and maximum of one tool's times in one scenario.
stats() {
    awk -v s="$1" -v t="$2" '$1 == s && $2 == t { print $3 }' "$times" | sort -g |
        awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}

{
    for scenario in empty over; do
        for tool in "${tools[@]}"; do echo "$scenario $tool $(stats "$scenario" "$tool")"; done
    done
    echo "start xcopy-start $(stats start xcopy-start)"
} >"$scratch/summary"

awk -v files="$files" -v bytes="$bytes" -v folders="$folders" -v rounds="$rounds" \
    -v wine="$(wine --version 2>/dev/null | head -n 1)" -v cpus="$(nproc)" '
    { median[$1, $2] = $3; low[$1, $2] = $4; high[$1, $2] = $5 }
    END {
        mib = bytes / 1048576
        name["mirror"] = "Shipped mirror (`MirrorFolder`, `updater_logic` over `platform`)"
        name["bare"] = "Bare FindFirstFileW/CopyFileW loop"
        name["xcopy"] = "Wine `xcopy /E /I /Y`"
        name["cp"] = "Host `cp -r`"
        scene["empty"] = "Into an empty folder"
        scene["over"] = "Over an older copy"
        split("mirror bare xcopy cp", order, " ")
        print "| Scenario | Tool | Median (ms) | Min–max (ms) | Files/s | MiB/s | Time ÷ mirror | Time ÷ bare loop |"
        print "|---|---|---:|---:|---:|---:|---:|---:|"
        for (s = 1; s <= 2; s++) {
            sc = s == 1 ? "empty" : "over"
            for (i = 1; i <= 4; i++) {
                t = order[i]; m = median[sc, t]
                printf "| %s | %s | %.0f | %.0f–%.0f | %.0f | %.1f | %.2f | %.2f |\n", scene[sc], name[t],
                    m * 1000, low[sc, t] * 1000, high[sc, t] * 1000, files / m, mib / m,
                    m / median[sc, "mirror"], m / median[sc, "bare"]
            }
        }
        print ""
        printf "Package: %d files (%d of 1–64 KiB, %d of 15–40 MiB), %.1f MiB, in %d folders over 3 levels below its top;", \
            files, files - 4, 4, mib, folders
        print " generated from fixed seeds; the older copy has the same names with other sizes and content."
        printf "Method: %d rounds, every tool once per scenario and round, order rotated each round; median per tool and scenario;", rounds
        print " \"Time ÷\" is a tool’s median time over the shipped mirror’s or the bare loop’s (below 1 = faster)."
        printf "Shipped mirror ÷ bare loop: %.2f into an empty folder, %.2f over an older copy (target ≤ 1.10);", \
            median["empty", "mirror"] / median["empty", "bare"], median["over", "mirror"] / median["over", "bare"]
        printf " xcopy ÷ mirror: %.2f and %.2f (target > 1).\n", \
            median["empty", "xcopy"] / median["empty", "mirror"], median["over", "xcopy"] / median["over", "mirror"]
        printf "Timing: the Windows tools by QueryPerformanceCounter in mirror_bench.exe, around the mirror call, the loop, and xcopy.exe’s CreateProcessW + wait"
        printf " (so xcopy’s figure includes starting it: a one-file xcopy takes %.0f ms median); cp -r by CLOCK_MONOTONIC from the script, its fork + exec included.\n", \
            median["start", "xcopy-start"] * 1000
        print "Checks: each run starts from a fresh installation folder and ends with diff -r against the package; the mirror and the loop must also have copied every file they tried."
        printf "Page cache warm, never dropped; writes not synced between runs (write-back of one run can land in the next). Wine’s robocopy is only a stub, so it is no peer. %s, %d CPUs, shared machine.\n", wine, cpus
    }' "$scratch/summary"
