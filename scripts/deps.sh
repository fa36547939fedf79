#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the PHP toolchain stand-in need,
# only those that are missing. Safe to run any number of times; works as root or with sudo.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libqscintilla2-qt6-dev
    libsqlite3-dev sqlite3
    libpcre2-dev
    libbenchmark-dev
    php8.2-cli php8.2-cgi php8.2-phpdbg
    shared-mime-info libglib2.0-bin
)
[ "${QV_WITH_X:-0}" = 1 ] && packages+=(xvfb xauth xdotool x11-utils imagemagick)

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
    exit 1
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
