#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on a desktop of their own: Xvfb on a free display with
# openbox managing it, so the tests that need windows, menus, dialogs and the tray run instead of
# skipping. Arguments go to ctest (e.g. -R Win32Tray). Build the mingw preset first.
# Whatever happens, the Wine server, the window manager and the display are gone at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

wine_run=build/mingw/wine-run
if [[ ! -x "$wine_run" ]]; then
  echo "no Windows build: run 'cmake --preset mingw && cmake --build --preset mingw' first" >&2
  exit 1
fi

started=()
stop_desktop() {
  # The Wine server first: its programs talk to the display and would die noisily without it.
  "$wine_run" --stop || true
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
}
trap stop_desktop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display and writes its number to the pipe once it accepts clients.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 2560x1600x24 >/dev/null 2>&1 &
started+=($!)
if ! read -r -t 60 -u "$display_fd" number; then
  echo "Xvfb did not start" >&2
  exit 1
fi
exec {display_fd}<&-
export DISPLAY=":$number"

openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
started+=($!)
for ((tries = 0; ; tries++)); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  if ((tries >= 600)) || ! kill -0 "${started[-1]}" 2>/dev/null; then
    echo "openbox did not take the display" >&2
    exit 1
  fi
  sleep 0.1
done

ctest --preset mingw "$@"
