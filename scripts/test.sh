#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit and end-to-end tests; then all of them
# again under AddressSanitizer and UndefinedBehaviorSanitizer, with each fuzz target for a bounded
# time; then the concurrency tests under ThreadSanitizer; then the Windows build with its tests
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset unit
# The end-to-end tests drive real windows and time their waits: they run after the unit tests,
# one at a time, so a loaded machine does not starve them.
ctest --preset e2e

cmake --preset asan
cmake --build --preset asan
ctest --preset asan
ctest --preset asan-e2e
ctest --preset fuzz

cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

# The Windows cross build; its tests run under Wine in a prefix inside the build tree, on a
# desktop of their own with a window manager. Under heavy load a Wine process now and then gets no
# connection to Wine's own desktop and cannot make its first window ("Class does not exist"): a
# failed program runs once more before the stage fails.
cmake --preset mingw
cmake --build --preset mingw
bash scripts/test-windows.sh --repeat until-pass:2
