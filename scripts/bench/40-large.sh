#!/bin/bash
# Large packages: the updater's MirrorFolder over the real calls into an empty
# installation folder, for packages of about 1,000, 10,000 and 50,000 small files
# in one run: time per file and the mirror process's peak working set at each
# size. Runs inside the rig (scripts/bench.sh) after the windows preset is built.
# Prints a Markdown table and notes on stdout, progress on stderr; fails only when
# a tool fails or a copy does not match. Each size's package and copy are deleted
# before the next is written.
#
#   TV_BENCH_LARGE_ROUNDS=N    runs per size (default 3)
#   TV_BENCH_LARGE_SIZES="..." package sizes in files (default "1000 10000 50000")
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/windows/bin/mirror_bench.exe"
wine_run="$root/scripts/wine-run"
scratch="$root/build/bench/large"
rounds=${TV_BENCH_LARGE_ROUNDS:-3}
sizes=${TV_BENCH_LARGE_SIZES:-"1000 10000 50000"}

say() { echo "large: $*" >&2; }
fail() {
    say "FAILED: $*"
    exit 1
}

[ -f "$bench" ] || fail "$bench is missing: build the windows preset first"
[ -n "${WINEPREFIX:-}" ] || fail "run this inside scripts/rig"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || fail "TV_BENCH_LARGE_ROUNDS must be a positive number"

cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$scratch"
mkdir -p "$scratch"
package="$scratch/package"
dest="$scratch/install"
times="$scratch/times"
: >"$times"

win() { printf 'Z:%s' "${1//\//\\}"; }

windows_tool() {
    local out
    out=$("$wine_run" "$bench" "$@") || fail "mirror_bench $1 failed"
    printf '%s\n' "${out//$'\r'/}"
}

# Is the peak working set a real figure here? It must grow by about the block touched.
read -r check_before check_after check_block <<<"$(windows_tool memory-check - -)"
say "peak working set around touching $check_block bytes: $check_before -> $check_after"

for files in $sizes; do
    rm -rf "$package" "$dest"
    say "writing a package of $files files"
    read -r folders written bytes <<<"$(windows_tool generate-many "$(win "$package")" "$files")"
    [ "$(find "$package" -type f | wc -l)" -eq "$files" ] || fail "the package does not hold $files files"
    # One untimed run first: Wine's start and the write-back of the package stay out of the figures.
    for ((round = -1; round < rounds; round++)); do
        rm -rf "$dest"
        mkdir "$dest"
        out=$(windows_tool mirror-memory "$(win "$package")" "$(win "$dest")")
        { read -r seconds tried copied; read -r peak_before peak_after commit_after; } <<<"$out"
        [ "$tried" -eq "$files" ] && [ "$copied" -eq "$files" ] || fail "the mirror tried $tried and copied $copied of $files"
        diff -rq "$package" "$dest" >/dev/null || fail "the installation does not match the package of $files files"
        if ((round >= 0)); then
            echo "$files $folders $bytes $seconds $peak_before $peak_after $commit_after" >>"$times"
            say "  $files files: ${seconds}s, peak working set $peak_before -> $peak_after bytes"
        fi
    done
    rm -rf "$package" "$dest"
done

awk -v rounds="$rounds" -v cb="$check_before" -v ca="$check_after" -v block="$check_block" \
    -v wine="$(wine --version 2>/dev/null | head -n 1)" -v cpus="$(nproc)" '
    function median(list,    n, v, i, j, x) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        low = v[1]; high = v[n]
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    {
        if (!($1 in seen)) { order[++count] = $1; seen[$1] = 1 }
        folders[$1] = $2; bytes[$1] = $3
        perfile[$1] = perfile[$1] " " 1000 * $4 / $1
        secs[$1] = secs[$1] " " $4
        before[$1] = before[$1] " " $5 / 1024; after[$1] = after[$1] " " $6 / 1024
        grown[$1] = grown[$1] " " ($6 - $5) / 1024; commit[$1] = commit[$1] " " $7 / 1024
    }
    END {
        real = (ca - cb) >= 0.9 * block
        print "#### Large packages under Wine: time per file and peak working set"
        print ""
        print "| Files | Folders | Bytes (MiB) | Mirror, median (s) | Per file, median (ms) | Per file, min–max (ms) | Peak working set before the mirror (KiB) | Peak working set after (KiB) | Growth during the mirror (KiB) | Peak commit after (KiB) |"
        print "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
        for (k = 1; k <= count; k++) {
            f = order[k]
            pf = median(perfile[f]); lo = low; hi = high
            m[k] = pf; spreadLo[k] = lo; spreadHi[k] = hi
            g[k] = median(grown[f])
            printf "| %d | %d | %.1f | %.2f | %.3f | %.3f–%.3f | %.0f | %.0f | %.0f | %.0f |\n", f, folders[f], bytes[f] / 1048576,
                median(secs[f]), pf, lo, hi, median(before[f]), median(after[f]), g[k], median(commit[f])
        }
        print ""
        print "- Packages: small files of 256 bytes to 2 KiB, 100 to a folder, 10 folders to a top folder: two folder levels below the top at every size, so the recursion depth is the same throughout; generated from a fixed seed."
        printf "- Method: the shipped `MirrorFolder` (`updater_logic` over `platform`, unattended) into a fresh empty folder, %d timed runs per size after one untimed run, each in a process of its own and checked with diff -r; medians. Each size is deleted before the next is written.\n", rounds
        printf "- Peak working set: `K32GetProcessMemoryInfo` PeakWorkingSetSize of the mirror process, read just before and just after the mirror. %s (in this process it read %.0f KiB -> %.0f KiB around touching %.0f KiB).\n", \
            real ? "A real figure here: it follows what a process touches" : "NOT a real figure here: it does not follow what a process touches", cb / 1024, ca / 1024, block / 1024
        printf "- Targets: time per file flat within the run'\''s noise: %.3f ms at %d files, %.3f ms at %d (ratio %.2f; the runs at each size spread over %.3f–%.3f and %.3f–%.3f ms);", \
            m[1], order[1], m[count], order[count], m[count] / m[1], spreadLo[1], spreadHi[1], spreadLo[count], spreadHi[count]
        printf " working set not growing with the package: %.0f KiB of growth during the mirror at %d files, %.0f KiB at %d.\n", g[1], order[1], g[count], order[count]
        printf "- Timing: QueryPerformanceCounter in mirror_bench.exe around the mirror call. Page cache warm. %s, %d CPUs, shared machine.\n", wine, cpus
    }' "$times"
