#!/usr/bin/env bash
# Installs what is missing, builds the shell and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target pellamo-seat-local
exec build/dev/src/pellamo-seat-local
