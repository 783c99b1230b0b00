#!/usr/bin/env bash
# Installs the dependencies, builds Tolva with its tests and runs every test.
# A Release build held to warnings-as-errors, its sources compiled in batches
# (the quickest from-scratch build).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/install-deps.sh"
bash "$ROOT/scripts/build.sh" "$ROOT/build" -DTOLVA_TESTS=ON -DTOLVA_WERROR=ON -DTOLVA_BATCH=ON \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"
