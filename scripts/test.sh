#!/usr/bin/env bash
# Installs the dependencies, builds Tolva with its tests and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/install-deps.sh"
bash "$ROOT/scripts/build.sh" "$ROOT/build" -DTOLVA_TESTS=ON
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"
