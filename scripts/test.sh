#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit and end-to-end tests, then the unit
# tests again under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset unit
# The end-to-end tests drive real windows and time their waits: they run after the unit tests,
# one at a time, so a loaded machine does not starve them.
ctest --preset e2e

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
