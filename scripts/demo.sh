#!/bin/bash
# The demo command: builds the Windows programs, starts the stand-in main
# application under Wine, sends it one close request the way the service host
# and the updater do, and shows from the stand-in's own log that the 12-byte
# message arrived and that it closed because of it. Then it installs
# TarnVoskService.exe as the service "TarnVosk" beside the stand-in, starts it,
# shows the stand-in running and the progress trace, stops it and shows the
# final trace. Last, it updates a service installation the way a person at the
# desktop would: the service runs the current stand-in build, updater.exe is
# started from a package holding the next build, stops the service, copies the
# package over the installation and starts the application again; the demo
# shows the dialog's status lines, the installation before and after, and the
# stand-in's log of both runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/windows/bin"
demo="$root/build/windows/demo"

if [ "${1:-}" != "--inside-rig" ]; then
    cd "$root"
    scripts/setup.sh
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target TarnVosk TarnVosk-next send_close_request TarnVoskService \
        updater watch_updater
    exec scripts/rig "$root/build/windows" "$0" --inside-rig
fi

# A step that fails where no check expects it still ends the demo with a verdict.
trap 'echo "FAILED: the demo stopped at line $LINENO of $0" >&2' ERR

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
# The trace as a support engineer reads it against the table in docs/service-host.md (codes in decimal).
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

# ---- a whole update of a service installation, by a person at the desktop
update_dir="$root/build/windows/demo-update"
install_dir="$update_dir/install"
package_dir="$update_dir/package"
rm -rf "$update_dir"
mkdir -p "$install_dir/data" "$package_dir/data" "$package_dir/tools" "$package_dir/.cache"
cp "$bin/TarnVoskService.exe" "$bin/TarnVosk.exe" "$install_dir/"
printf 'mailslot=1\nevent=1\nmapping=1\n' >"$install_dir/TarnVosk.standin"
echo "strings of the current build" >"$install_dir/data/strings.txt"
install_log="$install_dir/TarnVosk.standin.log"
install_win=$(winepath -w "$install_dir")
package_win=$(winepath -w "$package_dir")

cp "$bin/TarnVosk-next.exe" "$package_dir/TarnVosk.exe"
cp "$bin/updater.exe" "$package_dir/"
for library in mfc140u.dll vcruntime140.dll msvcp140.dll; do
    echo "a runtime library the installation has already" >"$package_dir/$library"
done
echo "an updater of a sub-package" >"$package_dir/tools/updater.exe"
echo "strings of the next build" >"$package_dir/data/strings.txt"
echo "a table of the next build" >"$package_dir/data/table.dat"
echo "left over from building the package" >"$package_dir/.cache/cached.txt"

# The installation as the desktop program itself would have recorded it.
install_key="$product_key\\Install"
wine reg add "$install_key" /v AppPath4 /t REG_SZ /d "$install_win" /f >/dev/null
wine reg add "$product_key\\remotes" /f >/dev/null

# Each entry below a folder: sub-folders end with "/", files show their size,
# and a TarnVosk.exe which stand-in build it is.
show_tree() {
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort) | while read -r entry; do
        entry=${entry#./}
        if [ -d "$1/$entry" ]; then
            echo "    $entry/"
            continue
        fi
        note=""
        if [ "${entry##*/}" = TarnVosk.exe ]; then
            if cmp -s "$1/$entry" "$bin/TarnVosk.exe"; then note="  (stand-in build: current)"
            elif cmp -s "$1/$entry" "$bin/TarnVosk-next.exe"; then note="  (stand-in build: next)"; fi
        fi
        printf '    %-26s %8d bytes%s\n' "$entry" "$(stat -c %s "$1/$entry")" "$note"
    done
}
state_line() { wine sc query TarnVosk 2>/dev/null | tr -d '\r' | sed -n 's/^ *STATE *: *//p'; }
# The value of one key of the stand-in run with that process id.
run_value() { sed -n "s/^$1 $2 //p" "$install_log" | head -1; }

echo
echo "== updating a service installation"
echo "installation: $install_win"
show_tree "$install_dir"
echo "package (the updater's working folder): $package_win"
show_tree "$package_dir"
echo "registry:"
wine reg query "$install_key" 2>/dev/null | tr -d '\r' | grep AppPath4 | sed 's/^ */    /' || true
wine reg query "$product_key\\remotes" >/dev/null 2>&1 && echo "    $product_key\\remotes exists"

# The service of the part above has been deleted; its name is free again once it has gone.
for _ in $(seq 1 50); do
    [ -z "$(service_state)" ] && break
    sleep 0.2
done
echo "== installing the service TarnVosk from the installation and starting it"
wine sc create TarnVosk binPath= "\"$install_win\\TarnVoskService.exe\"" >/dev/null
for _ in $(seq 1 60); do
    [ "$(service_state)" = 4 ] && break
    wine sc start TarnVosk >/dev/null 2>&1 || true
    sleep 1
done
for _ in $(seq 1 300); do
    grep -q ' ready$' "$install_log" 2>/dev/null && break
    sleep 0.1
done
state_before=$(state_line)
echo "service state before the update: $state_before"
first_pid=$(sed -n 's/^\([0-9]*\) start .*/\1/p' "$install_log" | head -1)
echo "stand-in running under it: pid ${first_pid:-none}, $(run_value "$first_pid" start)"

echo "== starting updater.exe in the package on the display $DISPLAY; its dialog as it changes:"
# Into a file, not a pipe: the application the updater starts inherits the
# watcher's output, and a pipe would stay open as long as that runs.
watch_log="$update_dir/watch_updater.log"
wine "$bin/watch_updater.exe" "$package_win" >"$watch_log" 2>&1 &
watch_pid=$!
tail -n +1 -f --pid="$watch_pid" "$watch_log" | sed -u 's/\r$//; s/^/    /'
wait "$watch_pid" && watch_status=0 || watch_status=$?
sed -i 's/\r$//' "$watch_log"

# The updater starts the application just before it ends; give it time to get ready.
for _ in $(seq 1 300); do
    [ "$(grep -c ' ready$' "$install_log")" -ge 2 ] && break
    sleep 0.1
done
state_after=$(state_line)
echo "service state after the update: $state_after"
wait_to_kill=$(wine reg query 'HKLM\SYSTEM\CurrentControlSet\Control' /v WaitToKillServiceTimeout 2>/dev/null |
    tr -d '\r' | sed -n 's/.*REG_DWORD *//p') || true
echo "WaitToKillServiceTimeout as the updater left it: $([ -n "$wait_to_kill" ] && echo $((wait_to_kill)) || echo 'not set')"
echo "installation after the update:"
show_tree "$install_dir"
skipped_entries=(updater.exe tools/updater.exe mfc140u.dll vcruntime140.dll msvcp140.dll .cache)
for entry in "${skipped_entries[@]}"; do
    if [ -e "$install_dir/$entry" ]; then echo "    COPIED, though it must be left out: $entry"
    else echo "    left out, as it must be: $entry"; fi
done

second_pid=$(sed -n 's/^\([0-9]*\) start .*/\1/p' "$install_log" | sed -n 2p)
echo "the restarted application: pid ${second_pid:-none}"
if [ -n "$second_pid" ]; then
    echo "    $(run_value "$second_pid" start)"
    echo "    current folder: $(run_value "$second_pid" cwd)"
    echo "    command line:   $(run_value "$second_pid" command_line)"
fi
if [ -n "$second_pid" ]; then
    echo "== closing the restarted application: $(wine "$bin/send_close_request.exe" 2>/dev/null | tr -d '\r' || true)"
    for _ in $(seq 1 100); do
        grep -q "^$second_pid exit " "$install_log" && break
        sleep 0.1
    done
fi
echo "== the stand-in's log in the installation (both runs; \"<pid> <what>\" a line)"
sed 's/^/    /' "$install_log"
wine sc delete TarnVosk >/dev/null 2>&1 || true

echo "== verdict"
problems=()
expected_statuses=$'Stopping service...\n[4] Updating files...\nRe-starting application...'
[ "$watch_status" -eq 0 ] || problems+=("the updater did not end by itself")
[ "$(sed -n 's/^ *[0-9.]* s status: //p' "$watch_log")" = "$expected_statuses" ] ||
    problems+=("the status lines were not: Stopping service..., [4] Updating files..., Re-starting application...")
! grep -q ' s message: ' "$watch_log" || problems+=("the updater showed a message")
[[ "$state_before" == "4 "* ]] || problems+=("the service did not run before the update")
[[ "$state_after" == "1 "* ]] || problems+=("the service is not stopped after the update")
cmp -s "$install_dir/TarnVosk.exe" "$bin/TarnVosk-next.exe" || problems+=("TarnVosk.exe is not the next build")
for file in data/strings.txt data/table.dat; do
    cmp -s "$install_dir/$file" "$package_dir/$file" || problems+=("$file was not copied")
done
for skipped in "${skipped_entries[@]}"; do
    [ ! -e "$install_dir/$skipped" ] || problems+=("$skipped was copied")
done
[ -d "$install_dir/tools" ] || problems+=("the folder tools was not created")
[ -n "$first_pid" ] && [ "$(run_value "$first_pid" closed_by)" = mailslot ] ||
    problems+=("the current build was not closed by the service's close request")
[ -n "$second_pid" ] && [[ "$(run_value "$second_pid" start)" == "build=next "* ]] ||
    problems+=("the next build was not started again")
[ -n "$second_pid" ] && [ "$(run_value "$second_pid" cwd)" = "$install_win" ] ||
    problems+=("the restarted application's current folder is not the installation")
[ -n "$second_pid" ] && [ "$(run_value "$second_pid" command_line)" = "\"$install_win\\TarnVosk.exe\"" ] ||
    problems+=("the restarted application's command line is not the quoted path")
if [ ${#problems[@]} -eq 0 ]; then
    echo "OK: the updater stopped the service, copied the next build and the data over the installation (leaving out" \
        "itself, the runtime libraries and the dot-folder) and started the next build from the installation."
else
    printf 'FAILED: %s\n' "${problems[@]}" >&2
    exit 1
fi
