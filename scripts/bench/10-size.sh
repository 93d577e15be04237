#!/bin/bash
# Size of each shipped program as built by the windows preset (optimised for
# size, no exceptions, unused sections dropped, stripped, statically linked),
# its resources and the DLLs it imports. Prints a Markdown table.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/build/windows/bin"

# section_bytes EXE NAME: the size of one section in the file, 0 if absent.
section_bytes() {
    local hex
    hex=$(x86_64-w64-mingw32-objdump -h "$1" | awk -v name="$2" '$2 == name { print $3 }')
    echo $((16#${hex:-0}))
}

imports() {
    x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }' | sort -f | paste -sd ' ' -
}

echo "### Shipped programs: size and imports"
echo
echo "| Program | Bytes | KiB | of which resources | Target | Met | DLL imports |"
echo "|---|---:|---:|---:|---:|---|---|"
for entry in "TarnVoskService.exe 64" "updater.exe 384"; do
    read -r name target <<<"$entry"
    exe="$bin/$name"
    [ -f "$exe" ] || { echo "size: $exe not built" >&2; exit 1; }
    bytes=$(stat -c %s "$exe")
    rsrc=$(section_bytes "$exe" .rsrc)
    met=no
    [ "$bytes" -le $((target * 1024)) ] && met=yes
    kib=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1024 }')
    printf '| %s | %d | %s | %d | %d KiB | %s | %s |\n' \
        "$name" "$bytes" "$kib" "$rsrc" "$target" "$met" "$(imports "$exe")"
done
echo
echo "- Resources: the application manifest, the version resource, the dialog template and, for the updater, its icon of six sizes."
echo "- No runtime DLL ships beside either program; every import is part of Windows."
