#!/usr/bin/env bash
# Configures (once) and builds the whole tree into build/ (or $QV_BUILD_DIR) with every core.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QV_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja ${QV_CMAKE_ARGS:-}
fi
cmake --build "$build_dir" --parallel "$(nproc)"
