#!/usr/bin/env bash
# Installs what is missing, builds the shell and starts it. The production workbench is not
# reachable from here, so this starts the local variant, whose compiled-in address is a loopback
# page served by tools/workbench_stand_in.py. Without a display it runs under Xvfb with a tray
# host and writes a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target pellamo-seat-local

url=$(sed -n 's/^VELMORA_LOCAL_WORKBENCH_URL:STRING=//p' build/dev/CMakeCache.txt)
shell=build/dev/src/pellamo-seat-local
screenshot=$PWD/build/dev/run-screenshot.png
started=()
stop_all() {
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap stop_all EXIT

# The stand-in prints "page loaded" once the page has painted in the shell.
stand_in_log=build/dev/stand-in.log
python3 tools/workbench_stand_in.py "$url" >"$stand_in_log" &
started+=($!)

if [[ -n "${DISPLAY:-}" ]]; then
  "$shell"
  exit $?
fi

echo "no display: running the shell under Xvfb with a tray host"
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
started+=($!)
read -r -u "$display_fd" number
export DISPLAY=":$number" NO_AT_BRIDGE=1
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  --SetDockType false --SetPartialStrut false --transparent false >/dev/null 2>&1 &
started+=($!)
eval "$(dbus-launch --sh-syntax)"
started+=("$DBUS_SESSION_BUS_PID")

"$shell" &
shell_pid=$!
started+=("$shell_pid")
xdotool search --sync --name 'Velmora 坐席工作台' >/dev/null
for ((tenths = 0; tenths < 600; tenths++)); do
  grep -qx 'page loaded' "$stand_in_log" && break
  kill -0 "$shell_pid" 2>/dev/null || { echo "the shell ended before the page loaded" >&2; exit 1; }
  sleep 0.1
done
grep -qx 'page loaded' "$stand_in_log" || echo "the page did not load within 60 s" >&2
import -window root "$screenshot"
echo "screenshot of the running shell: $screenshot"
if [[ -t 0 ]]; then
  echo "the shell runs on display $DISPLAY; press Ctrl-C to end it"
  wait "$shell_pid"
fi
