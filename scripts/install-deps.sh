#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running the shell need.
# Idempotent: it asks dpkg first and only touches apt when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config g++ clang-19 libclang-rt-19-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libbrotli-dev libstb-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libx11-dev
  xvfb xauth xdotool trayer openbox x11-utils dbus dbus-x11 imagemagick fonts-wqy-microhei
  python3 python3-dbus python3-gi
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 wine wine64 icoutils
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

# The page scripts' unit tests run under Node.js; any recent node on PATH serves.
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs)
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=()
if ((EUID != 0)); then
  SUDO=(sudo)
fi

echo "installing: ${missing[*]}"
"${SUDO[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
