#!/bin/bash
# The demo command: builds the Windows programs, starts the stand-in main
# application under Wine, sends it one close request the way the service host
# and the updater do, and shows from the stand-in's own log that the 12-byte
# message arrived and that it closed because of it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/windows/bin"
demo="$root/build/windows/demo"

if [ "${1:-}" != "--inside-rig" ]; then
    cd "$root"
    scripts/setup.sh
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target TarnVosk send_close_request
    exec scripts/rig "$root/build/windows" "$0" --inside-rig
fi

rm -rf "$demo"
mkdir -p "$demo"
cp "$bin/TarnVosk.exe" "$demo/"
printf 'mailslot=1\nevent=1\nmapping=1\n' >"$demo/TarnVosk.standin"
log="$demo/TarnVosk.standin.log"

echo "== starting the stand-in main application: $demo/TarnVosk.exe"
(cd "$demo" && exec wine "$demo/TarnVosk.exe") &
standin=$!
for _ in $(seq 1 300); do
    grep -q ' ready$' "$log" 2>/dev/null && break
    kill -0 "$standin" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q ' ready$' "$log" 2>/dev/null; then
    echo "demo: the stand-in did not get ready" >&2
    kill "$standin" 2>/dev/null || true
    exit 1
fi

echo "== sending a close request (shared::SendCloseRequest)"
result=$(wine "$bin/send_close_request.exe" | tr -d '\r') || true
echo "send_close_request.exe: $result"

for _ in $(seq 1 300); do
    kill -0 "$standin" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$standin" 2>/dev/null; then
    echo "demo: the stand-in is still running after the close request" >&2
    kill "$standin" 2>/dev/null || true
    exit 1
fi
wait "$standin" && standin_status=0 || standin_status=$?

echo "== the stand-in's log ($log)"
cat "$log"

echo "== verdict"
if [ "$result" = "SentByMailslot" ] &&
    grep -q ' message 63 00 6C 00 6F 00 73 00 65 00 00 00$' "$log" &&
    [ "$(grep -c ' message ' "$log")" -eq 1 ] &&
    grep -q ' closed_by mailslot$' "$log" &&
    [ "$standin_status" -eq 0 ]; then
    echo "OK: one 12-byte message \"close\\0\" reached the mailslot, the event woke the stand-in and it exited with 0."
else
    echo "FAILED: see the log above (sender said '$result', stand-in exit $standin_status)." >&2
    exit 1
fi
