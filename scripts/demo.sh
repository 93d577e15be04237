#!/bin/bash
# The demo command: builds the Windows programs, starts the stand-in main
# application under Wine, sends it one close request the way the service host
# and the updater do, and shows from the stand-in's own log that the 12-byte
# message arrived and that it closed because of it. Then it installs
# TarnVoskService.exe as the service "TarnVosk" beside the stand-in, starts it,
# shows the stand-in running and the progress trace, stops it and shows the
# final trace.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/windows/bin"
demo="$root/build/windows/demo"

if [ "${1:-}" != "--inside-rig" ]; then
    cd "$root"
    scripts/setup.sh
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target TarnVosk send_close_request TarnVoskService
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

# ---- the service host under Wine's service manager
service_dir="$root/build/windows/demo-service"
rm -rf "$service_dir"
mkdir -p "$service_dir"
cp "$bin/TarnVoskService.exe" "$bin/TarnVosk.exe" "$service_dir/"
printf 'mailslot=1\nevent=1\nmapping=1\n' >"$service_dir/TarnVosk.standin"
service_log="$service_dir/TarnVosk.standin.log"
service_win=$(winepath -w "$service_dir")
product_key='HKLM\SOFTWARE\Nalvern Software\Tarn Vosk'

service_state() { wine sc query TarnVosk 2>/dev/null | tr -d '\r' | sed -n 's/^ *STATE *: *\([0-9]\).*/\1/p'; }
# The trace as a support engineer reads it against README.md's table (codes in decimal).
show_trace() {
    wine reg query "$product_key" 2>/dev/null | tr -d '\r' | grep -E 'serviceProgress|servicePath' |
        while read -r name _ value; do
            if [ "$name" = serviceProgress ]; then echo "    serviceProgress = $((value))"; else echo "    $name = $value"; fi
        done
}

echo
echo "== installing the service TarnVosk: \"$service_win\\TarnVoskService.exe\""
wine sc create TarnVosk binPath= "\"$service_win\\TarnVoskService.exe\"" >/dev/null
echo "== starting it (a fresh prefix keeps the service database locked for a while)"
for _ in $(seq 1 60); do
    [ "$(service_state)" = 4 ] && break
    wine sc start TarnVosk >/dev/null 2>&1 || true
    sleep 2
done
if [ "$(service_state)" != 4 ]; then
    echo "demo: the service did not reach RUNNING" >&2
    exit 1
fi
wine sc query TarnVosk | tr -d '\r'
for _ in $(seq 1 300); do
    grep -q ' ready$' "$service_log" 2>/dev/null && break
    sleep 0.1
done
echo "== the stand-in started by the service (from its log)"
grep -E ' (start|cwd|command_line|ready)' "$service_log" || true
sleep 3
echo "== the trace while it runs (110 is rewritten every second)"
show_trace

echo "== stopping the service"
wine sc stop TarnVosk >/dev/null 2>&1 || true
for _ in $(seq 1 120); do
    [ "$(service_state)" = 1 ] && break
    sleep 1
done
wine sc query TarnVosk | tr -d '\r'
# The process traces its last code just after reporting STOPPED.
for _ in $(seq 1 50); do
    show_trace | grep -q 'serviceProgress = 1$' && break
    sleep 0.1
done
echo "== the stand-in's log after the stop"
grep -E ' (message|closed_by|exit)' "$service_log" || true
echo "== the final trace"
show_trace
wine sc delete TarnVosk >/dev/null 2>&1 || true

echo "== verdict"
if grep -q ' closed_by mailslot$' "$service_log" && grep -q ' exit 0$' "$service_log" &&
    show_trace | grep -q 'serviceProgress = 1$' &&
    show_trace | grep -qxF "    servicePath = \"$service_win\\TarnVosk.exe\""; then
    echo "OK: the service ran the stand-in from its own folder, stopped it with a close request, and left serviceProgress 1 with the command line in servicePath."
else
    echo "FAILED: see the service part above." >&2
    exit 1
fi
