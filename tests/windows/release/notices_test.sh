#!/bin/bash
# How the release's notices read a linker map (ctest's release.notices, on the
# host): which toolchain files a link took, and which of them are only import
# libraries. The fixture holds the map's shapes that matter: import members
# whose empty .text/.data/.bss were discarded, an archive with both import
# entries and code, section names too long for their line (one the only trace
# of a plain object), a member whose sections were all collected away, one
# with no sections at all, a member with import tables and more code than a
# jump stub, an archive only searched, and the project's own objects
# (relative, and under the sources).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# shellcheck source=../../../scripts/release/notices.sh
. "$root/scripts/release/notices.sh"

expected=$(printf '%s\t%s\n' \
    /opt/tc/lib/crt2u.o "linked in" \
    /opt/tc/lib/crtbegin.o "linked in" \
    /opt/tc/lib/gcc/../libcode.a "linked in" \
    /opt/tc/lib/libk.a "import library" \
    /opt/tc/lib/libmix.a "linked in" \
    /opt/tc/lib/libnone.a "linked in" \
    /opt/tc/lib/libodd.a "linked in")
actual=$(linked_files /work/project "$here/notices_fixture.map" | LC_ALL=C sort)
if [ "$actual" = "$expected" ]; then
    echo "notices: ok: the fixture map's toolchain files and their kinds"
    exit 0
fi
echo "notices: FAILED: linked_files on notices_fixture.map gave"
diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /'
exit 1
