#!/usr/bin/env bash
# The live check against "php -l": 250 files of WordPress (Debian package, fetched with
# apt-get download into a scratch directory; BENCH_DIR keeps it), each with one seeded edit,
# judged by both; file, line and message must be equal.
# Usage: bench/live_agreement.sh [build-dir] [count]   (default: build 250)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
count=${2:-250}
check="$build/bench/live_agreement_check"
[ -x "$check" ] || { echo "build live_agreement_check first ($check)" >&2; exit 2; }
if [ -n "${BENCH_DIR:-}" ]; then
    scratch=$BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"
ls wordpress_*.deb >/dev/null 2>&1 || apt-get download wordpress >/dev/null 2>&1
[ -d wordpress ] || dpkg-deb -x wordpress_*.deb wordpress
src=$(realpath wordpress/usr/share/wordpress)
(cd "$src" && find . -name '*.php' -type f | sed 's|^\./||' | sort) > agreement.files
rm -rf edited && mkdir edited
"$check" "$build/bin/qmt" "$src" agreement.files "$scratch/edited" "$count"
