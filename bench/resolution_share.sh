#!/usr/bin/env bash
# How often Find Declaration's resolution lands on the file that declares an imported class,
# on real namespaced code: the Laravel components (php-illuminate-*) and some Symfony
# components (php-symfony-*) from Debian, fetched with apt-get download into a scratch
# directory that is removed afterwards. Tags them with qmttags, then runs resolution_check.
# Usage: bench/resolution_share.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
qmttags="$build/bin/qmttags"
resolve="$build/bench/resolution_check"
for tool in "$qmttags" "$resolve"; do
    [ -x "$tool" ] || { echo "build $(basename "$tool") first ($tool)" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
symfony="console http-foundation http-kernel routing event-dispatcher finder process yaml
var-dumper string translation mime mailer cache dependency-injection config filesystem
error-handler serializer validator"
packages=$(apt-cache search --names-only '^php-illuminate-' | cut -d' ' -f1)
for s in $symfony; do packages="$packages php-symfony-$s"; done
# shellcheck disable=SC2086
apt-get download $packages >/dev/null 2>&1 || true
for deb in *.deb; do dpkg-deb -x "$deb" tree; done
src="$scratch/tree/usr/share/php"
find "$src" -name '*.php' -type f -not -path '*/Tests/*' | sed "s|^$src/||" | sort > files.txt
{
    printf '[base]\nprojectName=share\nprojectDirectory=%s\n[files]\n' "$src"
    sed 's/$/=0/' files.txt
} > share.qvmak
"$qmttags" -p -m share.qvmak > share.tags 2>/dev/null || true
echo "packages: $(ls ./*.deb | wc -l), PHP files: $(wc -l < files.txt), tags: $(wc -l < share.tags)"
"$resolve" share.tags "$src" files.txt
