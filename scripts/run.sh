#!/usr/bin/env bash
# Installs the dependencies, builds Tolva and runs the main job.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/install-deps.sh"
bash "$ROOT/scripts/build.sh" "$ROOT/build" -DTOLVA_TESTS=OFF
"$ROOT/build/tolva" --help
