#!/usr/bin/env bash
# fetch-brotli-source.sh DEST: unpacks Debian's brotli source package into DEST/brotli, for the
# Windows build's decoder (Debian ships no MinGW build of it). Idempotent. It uses a private apt
# configuration with a deb-src entry of its own, so the machine's package lists stay untouched.
set -euo pipefail

dest=$1
if [[ -f "$dest/brotli/c/include/brotli/decode.h" ]]; then
  exit 0
fi
mkdir -p "$dest"
work=$(mktemp -d "$dest/apt.XXXXXX")
trap 'rm -rf "$work"' EXIT

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mkdir -p "$work/lists/partial" "$work/archives/partial"
cat >"$work/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main
SOURCES
apt_options=(
  -o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::archives=$work/archives"
  -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1"
)
apt-get "${apt_options[@]}" -qq update
(cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only brotli)

tarball=$(ls "$work"/brotli_*.orig.tar.* | head -n 1)
mkdir -p "$work/unpacked"
tar -xf "$tarball" -C "$work/unpacked"
rm -rf "$dest/brotli"
mv "$work/unpacked"/* "$dest/brotli"
