#!/usr/bin/env bash
# Installs the dependencies, builds Tolva and runs the main job: `tolva run`,
# the sample game updating itself from an embedded content server, then the
# game. Extra arguments go to `tolva run`. Without a terminal on stdin nobody
# can answer the prompts, so --yes is passed for them.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/install-deps.sh"
bash "$ROOT/scripts/build.sh" "$ROOT/build" -DTOLVA_TESTS=OFF
ARGS=("$@")
if [ ! -t 0 ]; then ARGS=(--yes "${ARGS[@]}"); fi
exec "$ROOT/build/tolva" run "${ARGS[@]}"
