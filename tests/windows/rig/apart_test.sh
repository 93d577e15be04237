#!/bin/bash
# The windows preset's programs each in a Windows of their own (ctest's
# rig.apart, on the host, inside scripts/rig with the preset's TV_RIG_APART=1):
# a service one program registers is in that program's service database on its
# next run and in no other program's, and the program's display is not the
# rig's shared one.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../scripts/wine-run"
service=TvRigApart
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
ok() { echo "rig: ok: $*"; }
bad() { echo "rig: FAILED: $*"; failed=1; }

if [ "${TV_RIG_APART:-}" != 1 ]; then
    bad "TV_RIG_APART is not 1: run this through ctest --preset windows inside scripts/rig"
fi

if "$wine_run" sc.exe create "$service" binPath= 'C:\windows\system32\notepad.exe' >create.log 2>&1; then
    ok "sc.exe registered $service"
else
    bad "sc.exe create $service:"; sed 's/^/    /' create.log
fi
if "$wine_run" sc.exe query "$service" >query.log 2>&1; then
    ok "sc.exe's next run finds $service in its service database"
else
    bad "sc.exe's next run does not find $service:"; sed 's/^/    /' query.log
fi
"$wine_run" cmd.exe /v:on /c "sc.exe query $service >nul 2>&1 & echo exit !errorlevel! & echo display %DISPLAY%" >other.log 2>&1
# Wine's sc.exe ends with 1 for a service it does not find (Windows' 1060).
if grep -q '^exit [1-9]' other.log; then
    ok "cmd.exe's Windows has no $service ($(grep -m1 '^exit' other.log | tr -d '\r'))"
else
    bad "cmd.exe's Windows sees $service:"; sed 's/^/    /' other.log
fi
display=$(sed -n 's/^display \(:[0-9]*\).*/\1/p' other.log | tr -d '\r')
if [ -n "$display" ] && [ "$display" != "${DISPLAY:-}" ]; then
    ok "cmd.exe's display $display is not the rig's $DISPLAY"
else
    bad "cmd.exe's display '$display', the rig's ${DISPLAY:-none}"
fi
exit "$failed"
