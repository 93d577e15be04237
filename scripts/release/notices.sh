# Sourced by the release scripts (after programs.sh): THIRD-PARTY-NOTICES.txt,
# written from the linker's own maps of the shipped programs, and its check.
#
# The release build links each program with -Wl,-Map=%.map, so beside each
# BIN/PROGRAM lies BIN/PROGRAM.map: every archive member the linker took and
# every input section it read. A toolchain file (an absolute path outside the
# sources) the link took anything from is "linked in" when it gave the program
# code or data, and an "import library" when every member taken from it holds
# only the import tables of a Windows DLL (.idata$N sections, plus dlltool's
# jump stub in .text): those describe Windows' own DLLs and carry no code of
# their makers. libmsvcrt.a, for one, is both: mingw-w64's own replacements
# for some C functions sit beside msvcrt.dll's import entries, and it counts
# as linked in. Each file is then named under the Debian package that owns it
# (dpkg -S), and every package that gave any linked-in file has its copyright
# file (/usr/share/doc/PACKAGE/copyright) in full in the notices; packages
# whose copyright files are one file share one copy.

# shellcheck shell=bash disable=SC2034  # the names set here are the sourcing scripts'
notices_file=THIRD-PARTY-NOTICES.txt
notices_rule="========================================================================"

# linked_files ROOT MAP: "FILE<TAB>linked in|import library" for each toolchain
# file the link took anything from, FILE as the linker named it.
linked_files() {
    awk -v root="$1/" '
        /^Archive member included/ { part = "members"; next }
        /^Discarded input sections/ || /^Linker script and memory map/ { part = "sections"; next }
        /^Memory Configuration/ { part = ""; next }
        function hex(text,   value, i) {
            value = 0
            for (i = 3; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
            return value
        }
        # Empty sections (every member has .text, .data and .bss) say nothing;
        # an import member holds .idata$N and at most a jump stub in .text.
        function take(unit, section, size) {
            units[unit] = 1
            if (hex(size) == 0) return
            if (section ~ /^\.idata\$/) idata[unit] = 1
            else if (section != ".text" || hex(size) > 16) other[unit] = 1
        }
        part == "members" && /^[^ ]/ { units[$1] = 1; next }
        # An input section: " NAME ADDRESS SIZE FILE", or NAME alone on its
        # line when it is long and the rest on the next.
        part == "sections" && /^ [^ *]/ && NF == 1 { pending = $1; next }
        part == "sections" && /^ [^ *]/ && NF == 4 && $2 ~ /^0x/ && $3 ~ /^0x/ { take($4, $1, $3); pending = ""; next }
        part == "sections" && pending != "" && NF == 3 && $1 ~ /^0x/ && $2 ~ /^0x/ { take($3, pending, $2); pending = ""; next }
        { pending = "" }
        END {
            for (unit in units) {
                file = unit
                sub(/\([^()]*\)$/, "", file)
                if (file !~ /^\// || index(file, root) == 1) continue   # our own objects and libraries
                # A member with no section seen, or any section but import tables, is code.
                if (!(unit in idata) || (unit in other)) code[file] = 1
                files[file] = 1
            }
            for (file in files) printf "%s\t%s\n", file, (file in code) ? "linked in" : "import library"
        }' "$2"
}

# linked_library_table ROOT BIN: "FILE<TAB>KIND<TAB>PACKAGE<TAB>PROGRAMS" for
# every toolchain file any shipped program's link took, FILE resolved, sorted.
# Fails, naming them, when a map is missing or a file has no package.
linked_library_table() {
    local root=$1 bin=$2 program file kind
    declare -A kinds=() programs=()
    for program in "${shipped_programs[@]}"; do
        if [ ! -s "$bin/$program.map" ]; then
            echo "no linker map $bin/$program.map (the release build links with -Wl,-Map=%.map)" >&2
            return 1
        fi
        while IFS=$'\t' read -r file kind; do
            file=$(realpath "$file") || return 1
            # Code from one program's link makes the file linked in for the notices.
            [ "${kinds[$file]:-}" = "linked in" ] || kinds[$file]=$kind
            programs[$file]="${programs[$file]:+${programs[$file]}, }$program"
        done < <(linked_files "$root" "$bin/$program.map")
    done
    [ ${#kinds[@]} -gt 0 ] || { echo "the linker maps in $bin name no toolchain file" >&2; return 1; }
    local owners
    owners=$(LC_ALL=C dpkg -S "${!kinds[@]}" 2>&1 | grep -v '^diversion')
    local unowned=0 rows=""
    for file in "${!kinds[@]}"; do
        local package
        package=$(awk -v f="$file" 'index($0, ": " f) && substr($0, length($0) - length(f) + 1) == f {
            sub(/: \/.*/, ""); print; exit }' <<<"$owners")
        if [ -z "$package" ] || [[ $package == *,* ]]; then
            echo "no one package owns $file (dpkg -S: ${package:-none}): its notice cannot be given" >&2
            unowned=1
            continue
        fi
        rows+=$(printf '%s\t%s\t%s\t%s' "$file" "${kinds[$file]}" "${package%%:*}" "${programs[$file]}")$'\n'
    done
    printf '%s' "$rows" | LC_ALL=C sort
    return "$unowned"
}

# notice_line KIND FILE PROGRAMS: how the notices name a file under its package.
notice_line() {
    printf '    %-15s %s (%s)\n' "$1:" "$2" "$3"
}

# write_notices ROOT BIN OUT: THIRD-PARTY-NOTICES.txt for BIN's shipped programs.
write_notices() {
    local root=$1 bin=$2 out=$3 table
    table=$(linked_library_table "$root" "$bin") || return 1
    local packages package copyright
    packages=$(cut -f3 <<<"$table" | LC_ALL=C sort -u)
    # Packages grouped by the copyright file they share, in package order.
    declare -A members=()
    local groups=()
    for package in $packages; do
        copyright=$(realpath -e "/usr/share/doc/$package/copyright" 2>/dev/null) ||
            { echo "package $package has no /usr/share/doc/$package/copyright" >&2; return 1; }
        [ -n "${members[$copyright]:-}" ] || groups+=("$copyright")
        members[$copyright]="${members[$copyright]:+${members[$copyright]} }$package"
    done
    local programs_named
    programs_named=$(printf '%s and ' "${shipped_programs[@]}")
    programs_named=${programs_named% and }
    {
        cat <<EOF
Third-party notices for $programs_named

These programs are linked statically with parts of the libraries of the
toolchain they were built with (mingw-w64 and GCC, as Debian packages them).
The licences of those parts ask for their copyright and permission notices to
go with the programs: here they are.

Below, for each Debian package a linked file came from: the package and its
version, the files the linker took from it (and which program took them), and
the package's copyright file in full, once for packages that share one.
"linked in" files gave the programs code or data. An "import library" only
gave the tables that name functions of Windows' own DLLs (kernel32.dll and the
like), which the programs call at run time; it needs no notice of its own and
is named for completeness.
EOF
        local group kind file programs name
        for group in "${groups[@]}"; do
            printf '\n%s\n' "$notices_rule"
            for package in ${members[$group]}; do
                echo "Package: $package $(dpkg-query -W -f='${Version}' "$package")"
                while IFS=$'\t' read -r file kind name programs; do
                    if [ "$name" = "$package" ]; then notice_line "$kind" "$file" "$programs"; fi
                done <<<"$table"
            done
            echo "Copyright file: $group ($(wc -l <"$group") lines)"
            printf '%s\n' "${notices_rule//=/-}"
            cat "$group"
        done
    } >"$out"
}

# check_notices ROOT BIN NOTICES: prints one line per problem and fails when a
# toolchain file BIN's links took is not named under its package, or a package
# that gave a linked-in file lacks its copyright file's text, or names another
# version than the one installed.
check_notices() {
    local root=$1 bin=$2 notices=$3 table problems=0
    table=$(linked_library_table "$root" "$bin" 2>&1) || { echo "$table"; return 1; }
    # Each section: its first line, the line of its copyright text's start and
    # its length (0 when there is none).
    local index
    index=$(awk -v rule="$notices_rule" '
        $0 == rule { section = NR; next }
        section && /^Copyright file: .* \([0-9]+ lines\)$/ {
            length_ = $(NF - 1); sub(/^\(/, "", length_); print section, NR + 2, length_
        }' "$notices")
    local file kind package programs
    declare -A told=()
    while IFS=$'\t' read -r file kind package programs; do
        local version header section start length
        version=$(dpkg-query -W -f='${Version}' "$package")
        header="Package: $package $version"
        section=$(awk -v h="$header" -v rule="$notices_rule" '$0 == rule { s = NR } $0 == h { print s; exit }' "$notices")
        if [ -z "$section" ]; then
            echo "$file ($kind, $programs) is from $package $version, which has no section in $notices"
            problems=1
            continue
        fi
        read -r _ start length < <(awk -v s="$section" '$1 == s' <<<"$index")
        if ! sed -n "$section,${start:-\$}p" "$notices" | grep -qxF -- "$(notice_line "$kind" "$file" "$programs")"; then
            echo "$package's section does not name $file as \"$kind\" for $programs"
            problems=1
        fi
        if [ "$kind" != "linked in" ] || [ -n "${told[$package]:-}" ]; then continue; fi
        local copyright
        copyright=$(realpath -e "/usr/share/doc/$package/copyright" 2>/dev/null)
        if [ -z "$start" ] || [ -z "$copyright" ] ||
            ! sed -n "$start,$((start + length - 1))p" "$notices" | cmp -s - "$copyright"; then
            echo "$package's section lacks its copyright file ${copyright:-/usr/share/doc/$package/copyright} word for word (it gave $file)"
            told[$package]=1
            problems=1
        fi
    done <<<"$table"
    return "$problems"
}
