#!/usr/bin/env bash
# Configures and builds Tolva into a build folder.
#   scripts/build.sh [BUILD_DIR] [extra cmake options...]
# TOLVA_TARGET=NAME builds that target (and what it needs) instead of all.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
shift || true
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then GENERATOR=(); fi
# The compiler cache, where installed: its folder lies in the home folder,
# outside the clone, so later builds of the same code in the same folder
# (CI after a session) mostly hit it. Paths are hashed as they are: a
# precompiled header records the absolute paths of its headers, so one made
# in another folder must never be handed to this one. The sloppiness lets
# the cache take compiles that use the precompiled headers.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD_DIR" "${GENERATOR[@]}" "${LAUNCHER[@]}" "$@"
TARGET=()
if [ -n "${TOLVA_TARGET:-}" ]; then TARGET=(--target "$TOLVA_TARGET"); fi
cmake --build "$BUILD_DIR" -j "${TOLVA_JOBS:-$(nproc)}" "${TARGET[@]}"
