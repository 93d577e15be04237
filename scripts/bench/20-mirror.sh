#!/bin/bash
# Folder-mirror throughput: the updater's MirrorFolder over the real calls,
# side by side with Wine's xcopy, a bare FindFirstFileW/CopyFileW loop and the
# host's cp -r, on one generated package, into an empty installation folder
# and over an older copy; then the dialog's copy step as a whole (the package listed,
# then the mirror with its progress bar set and painted) against the mirror and the
# bare loop, and the listing alone; then, to show where the time goes, the walks alone
# and the bare loop with a stopwatch per call. Runs inside the rig
# (scripts/bench.sh) after the windows preset is built. Prints a Markdown table and notes on stdout,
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
    echo "$scenario $tool $round $seconds" >>"$times"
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
    echo "start xcopy-start $round $seconds" >>"$times"
}

# The walks alone: the mirror with every file skipped (the package seen under
# a runtime library's name) against the bare loop without copying, both over
# the older copy's existing folders. Nothing may change in the installation.
run_walk() {
    local tool=$1 out seconds tried
    case "$tool" in
        mirror-walk) out=$(windows_tool mirror-walk "$(win "$scratch/walk")" "$(win "$dest")") ;;
        bare-walk) out=$(windows_tool bare-walk "$(win "$scratch/walk/vcruntime140")" "$(win "$dest")") ;;
    esac
    read -r seconds tried _ <<<"$out"
    if [ "$tool" = mirror-walk ] && [ "$tried" -ne 0 ]; then fail "the mirror tried $tried files under a skipped name"; fi
    if [ "$tool" = bare-walk ] && [ "$tried" -ne "$files" ]; then fail "the bare walk met $tried of $files files"; fi
    echo "walk $tool $round $seconds" >>"$times"
}

# One run of the bare loop with a stopwatch per call: where the time goes.
run_profile() {
    local scenario=$1 out
    prepare "$scenario"
    out=$(windows_tool profile "$(win "$package")" "$(win "$dest")")
    diff -rq "$package" "$dest" >/dev/null || fail "profile ($scenario): the installation does not match the package"
    printf '%s\n' "$out" | awk -v s="$scenario" 'NR == 1 { print s, "total", 1, $1; next } { print s, $1, $2, $3 }' >>"$profile"
}

# A balanced Latin square of orders: over four rounds every tool takes every
# place once and follows every other tool once, so no tool always inherits the
# same predecessor's write-back.
tools=(mirror bare xcopy cp)
orders=("0 1 3 2" "1 2 0 3" "2 3 1 0" "3 0 2 1")

# The first runs after the package is written pay for Wine's first start and
# that write-back; one untimed run of every tool takes that out of round 1.
say "warming up"
round=-1
for tool in "${tools[@]}"; do run_tool empty "$tool"; done
: >"$times"

for ((round = 0; round < rounds; round++)); do
    say "round $((round + 1)) of $rounds"
    order=()
    for i in ${orders[round % 4]}; do order+=("${tools[i]}"); done
    for scenario in empty over; do
        for tool in "${order[@]}"; do run_tool "$scenario" "$tool"; done
    done
    run_xcopy_start
done

# The dialog's copy step against today's mirror and the bare loop, side by side: each
# round runs the three in one of three rotated orders, into an empty folder and over the
# older copy; then the listing alone, over the package as it stands.
update_tools=(update mirror bare)
update_orders=("0 1 2" "1 2 0" "2 0 1")
update_times="$scratch/update-times"
: >"$update_times"
times_kept=$times
times=$update_times
for ((round = 0; round < rounds; round++)); do
    say "copy step with its progress, round $((round + 1)) of $rounds"
    order=()
    for i in ${update_orders[round % 3]}; do order+=("${update_tools[i]}"); done
    for scenario in empty over; do
        for tool in "${order[@]}"; do run_tool "$scenario" "$tool"; done
    done
    out=$(windows_tool list "$(win "$package")" -)
    read -r seconds listed _ <<<"$out"
    [ "$listed" -eq "$files" ] || fail "the listing counted $listed of $files files"
    echo "list list $round $seconds" >>"$update_times"
done
times=$times_kept

say "where the time goes: the walks alone, and the bare loop with a stopwatch per call"
profile="$scratch/profile"
: >"$profile"
mkdir "$scratch/walk"
ln -s "$package" "$scratch/walk/vcruntime140"
prepare over
for ((round = 0; round < rounds; round++)); do
    if ((round % 2)); then run_walk bare-walk; run_walk mirror-walk; else run_walk mirror-walk; run_walk bare-walk; fi
done
diff -rq "$older" "$dest" >/dev/null || fail "a walk changed the installation"
run_profile empty
run_profile over

awk -v files="$files" -v bytes="$bytes" -v folders="$folders" -v rounds="$rounds" \
    -v wine="$(wine --version 2>/dev/null | head -n 1)" -v cpus="$(nproc)" '
    function median(list,    n, v, i, j, x) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        low = v[1]; high = v[n]
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    FILENAME == ARGV[1] { runs[$1, $2] = runs[$1, $2] " " $4; at[$1, $2, $3] = $4; next }
    { calls[$1, $2] = $3; spent[$1, $2] = $4 }
    END {
        mib = bytes / 1048576
        name["mirror"] = "Shipped mirror (`MirrorFolder`, `updater_logic` over `platform`)"
        name["bare"] = "Bare FindFirstFileW/CopyFileW loop"
        name["xcopy"] = "Wine `xcopy /E /I /Y`"
        name["cp"] = "Host `cp -r`"
        scene["empty"] = "Into an empty folder"
        scene["over"] = "Over an older copy"
        split("mirror bare xcopy cp", order, " ")
        split("empty over", scenes, " ")
        for (s = 1; s <= 2; s++)
            for (i = 1; i <= 4; i++) {
                key = scenes[s] SUBSEP order[i]
                m[key] = median(runs[key]); lo[key] = low; hi[key] = high
            }
        print "### Folder mirror under Wine: throughput"
        print ""
        print "| Scenario | Tool | Median (ms) | Min–max (ms) | Files/s | MiB/s | Time ÷ mirror | Time ÷ bare loop |"
        print "|---|---|---:|---:|---:|---:|---:|---:|"
        for (s = 1; s <= 2; s++)
            for (i = 1; i <= 4; i++) {
                sc = scenes[s]; key = sc SUBSEP order[i]
                printf "| %s | %s | %.0f | %.0f–%.0f | %.0f | %.1f | %.2f | %.2f |\n", scene[sc], name[order[i]],
                    m[key] * 1000, lo[key] * 1000, hi[key] * 1000, files / m[key], mib / m[key],
                    m[key] / m[sc, "mirror"], m[key] / m[sc, "bare"]
            }
        for (s = 1; s <= 2; s++) {
            sc = scenes[s]; list = ""
            for (r = 0; r < rounds; r++) list = list " " at[sc, "mirror", r] / at[sc, "bare", r]
            paired[sc] = median(list)
        }
        start = median(runs["start", "xcopy-start"])
        mirrorWalk = median(runs["walk", "mirror-walk"]); bareWalk = median(runs["walk", "bare-walk"])
        print ""
        printf "- Package: %d files (%d of 1–64 KiB, 4 of 15–40 MiB), %.1f MiB, in %d folders over 3 levels below its top;", \
            files, files - 4, mib, folders
        print " generated from fixed seeds; the older copy has the same names with other sizes and content."
        printf "- Method: %d rounds, every tool once per scenario and round, in orders from a balanced Latin square (rotated each round), after one untimed run of each;", rounds
        print " median per tool and scenario; \"Time ÷\" is a median time over the shipped mirror’s or the bare loop’s (below 1 = faster)."
        printf "- Targets: shipped mirror ÷ bare loop %.2f into an empty folder and %.2f over an older copy (median of the per-round ratios: %.2f and %.2f; target ≤ 1.10);", \
            m["empty", "mirror"] / m["empty", "bare"], m["over", "mirror"] / m["over", "bare"], paired["empty"], paired["over"]
        printf " xcopy ÷ mirror %.2f and %.2f (target > 1).\n", \
            m["empty", "xcopy"] / m["empty", "mirror"], m["over", "xcopy"] / m["over", "mirror"]
        printf "- Where the time goes (the bare loop with a stopwatch per call, one run each, empty / over):"
        printf " CopyFileW of the %d small files %.0f%% / %.0f%% (%.2f / %.2f ms each), of the large ones %.0f%% / %.0f%%,", \
            calls["empty", "copy-small"], 100 * spent["empty", "copy-small"] / spent["empty", "total"], \
            100 * spent["over", "copy-small"] / spent["over", "total"], \
            1000 * spent["empty", "copy-small"] / calls["empty", "copy-small"], 1000 * spent["over", "copy-small"] / calls["over", "copy-small"], \
            100 * spent["empty", "copy-large"] / spent["empty", "total"], 100 * spent["over", "copy-large"] / spent["over", "total"]
        printf " the search %.0f%% / %.0f%%, CreateDirectoryW %.1f%% / %.1f%%.", \
            100 * spent["empty", "search"] / spent["empty", "total"], 100 * spent["over", "search"] / spent["over", "total"], \
            100 * spent["empty", "create-folder"] / spent["empty", "total"], 100 * spent["over", "create-folder"] / spent["over", "total"]
        printf " The walk alone over existing folders, nothing copied (median of %d): the shipped mirror with every file skipped by its rules %.0f ms,", \
            rounds, mirrorWalk * 1000
        printf " the bare loop %.0f ms: the mirror’s own strings and rule checks cost about %.1f µs per entry.\n", \
            bareWalk * 1000, 1e6 * (mirrorWalk - bareWalk) / (files + folders)
        printf "- Timing: the Windows tools by QueryPerformanceCounter in mirror_bench.exe, around the mirror call, the loop, and xcopy.exe’s CreateProcessW + wait"
        printf " (so xcopy’s figure includes starting it: a one-file xcopy takes %.0f ms median); cp -r by CLOCK_MONOTONIC from the script, its fork + exec included.\n", \
            start * 1000
        print "- Checks: each run starts from a fresh installation folder and ends with diff -r against the package; the mirror and the loop must also have copied every file they tried."
        printf "- Page cache warm, never dropped; writes not synced between runs (write-back of one run can land in a later one). Wine’s robocopy is only a stub, so it is no peer. %s, %d CPUs, shared machine.\n", wine, cpus
    }' "$times" "$profile"

awk -v files="$files" -v rounds="$rounds" '
    function median(list,    n, v, i, j, x) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        low = v[1]; high = v[n]
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { runs[$1, $2] = runs[$1, $2] " " $4; at[$1, $2, $3] = $4 }
    END {
        name["update"] = "Copy step of an interactive update (listing + `MirrorFolder` + progress bar)"
        name["mirror"] = "Shipped mirror alone (`MirrorFolder`, as unattended)"
        name["bare"] = "Bare FindFirstFileW/CopyFileW loop"
        scene["empty"] = "Into an empty folder"
        scene["over"] = "Over an older copy"
        split("update mirror bare", order, " ")
        split("empty over", scenes, " ")
        print ""
        print "### Copy step with its progress bar under Wine"
        print ""
        print "| Scenario | Tool | Median (ms) | Min–max (ms) | Time ÷ mirror | Time ÷ bare loop | Per-round ÷ mirror | Per-round ÷ bare loop |"
        print "|---|---|---:|---:|---:|---:|---:|---:|"
        for (s = 1; s <= 2; s++) {
            sc = scenes[s]
            for (i = 1; i <= 3; i++) { key = sc SUBSEP order[i]; m[key] = median(runs[key]); lo[key] = low; hi[key] = high }
            for (i = 1; i <= 3; i++) {
                t = order[i]; key = sc SUBSEP t; lm = ""; lb = ""
                for (r = 0; r < rounds; r++) {
                    lm = lm " " at[sc, t, r] / at[sc, "mirror", r]; lb = lb " " at[sc, t, r] / at[sc, "bare", r]
                }
                printf "| %s | %s | %.0f | %.0f–%.0f | %.3f | %.3f | %.3f | %.3f |\n", scene[sc], name[t], m[key] * 1000,
                    lo[key] * 1000, hi[key] * 1000, m[key] / m[sc, "mirror"], m[key] / m[sc, "bare"], median(lm), median(lb)
            }
        }
        list = median(runs["list", "list"]); llo = low; lhi = high
        print ""
        printf "- The listing alone (`CountPackageFiles`, %d files): median %.1f ms (%.1f–%.1f), %.2f%% of the shipped mirror into an empty folder and %.2f%% over an older copy; %.1f µs a file.\n", \
            files, list * 1000, llo * 1000, lhi * 1000, 100 * list / m["empty", "mirror"], 100 * list / m["over", "mirror"], 1e6 * list / files
        printf "- Method: %d rounds, the three tools once per scenario and round in rotated orders; \"Per-round\" is the median of the per-round ratios. The progress bar is a real `msctls_progress32` window of the benchmark program, set (PBM_SETPOS) and painted (UpdateWindow) at each look at the queue, as the dialog does.\n", rounds
        print "- Targets: the copy step within 1.05 of the shipped mirror alone and within 1.10 of the bare loop."
    }' "$update_times"
