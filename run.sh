#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvant Compiler Studio.
set -euo pipefail
cd "$(dirname "$0")"
DEBIAN_FRONTEND=noninteractive ./scripts/deps.sh
./scripts/build.sh
exec "${QV_BUILD_DIR:-build}/bin/quorvant-studio" "$@"
