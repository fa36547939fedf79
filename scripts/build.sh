#!/usr/bin/env bash
# Configures (once) and builds the whole tree into build/ (or $QV_BUILD_DIR) with every core.
# QV_SANITIZE=ON makes it an AddressSanitizer+UndefinedBehaviorSanitizer build (benchmarks
# left out: their figures mean nothing under the sanitizers); QV_CMAKE_ARGS adds options.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QV_BUILD_DIR:-build}
args=(${QV_CMAKE_ARGS:-})
if [ -n "${QV_SANITIZE:-}" ]; then
    args+=("-DQV_SANITIZE=$QV_SANITIZE")
    [ "$QV_SANITIZE" = ON ] && args+=(-DQV_BUILD_BENCH=OFF)
fi
# Configure when the tree is new, or when the sanitizer setting asked for is not the one the
# tree was made with.
if [ ! -f "$build_dir/build.ninja" ] || { [ -n "${QV_SANITIZE:-}" ] &&
        ! grep -q "^QV_SANITIZE:BOOL=$QV_SANITIZE\$" "$build_dir/CMakeCache.txt"; }; then
    cmake -S . -B "$build_dir" -G Ninja "${args[@]}"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
