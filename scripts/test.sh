#!/usr/bin/env bash
# Installs what is missing, builds the dev preset and runs every test (unit and end to end).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
