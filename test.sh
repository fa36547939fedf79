#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
DEBIAN_FRONTEND=noninteractive ./scripts/deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${QV_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
