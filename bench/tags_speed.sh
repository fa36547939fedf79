#!/usr/bin/env bash
# Tags a large real PHP code base (the Debian mediawiki package, fetched here with
# apt-get download into a scratch directory and removed afterwards) with qmttags in project
# mode and with universal-ctags, and prints files per second and peak memory of both.
# Usage: bench/tags_speed.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
qmttags="$build/bin/qmttags"
[ -x "$qmttags" ] || { echo "build qmttags first ($qmttags)" >&2; exit 2; }
command -v ctags >/dev/null || { echo "universal-ctags is missing" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
apt-get download mediawiki >/dev/null
dpkg-deb -x mediawiki_*.deb tree
src="$scratch/tree/usr/share/mediawiki"
find "$src" -name '*.php' -type f | sed "s|^$src/||" | sort > files.txt
count=$(wc -l < files.txt)
{
    printf '[base]\nprojectName=mediawiki\nprojectDirectory=%s\n[files]\n' "$src"
    sed 's/$/=0/' files.txt
} > mediawiki.qvmak
bytes=$(cd "$src" && xargs -d '\n' cat < "$scratch/files.txt" | wc -c)

measure() { # label, command...: runs the command three times, keeps the best wall time
    local label=$1; shift
    local best="" mem=0 out
    for _ in 1 2 3; do
        /usr/bin/time -o "$scratch/$label.rusage" -f '%e %M' "$@" \
            > "$scratch/$label.out" 2> "$scratch/$label.err" || true
        out=$(tail -1 "$scratch/$label.rusage")
        local t=${out% *} m=${out#* }
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
        [ "$m" -gt "$mem" ] && mem=$m
    done
    local tags; tags=$(grep -vc '^!' "$scratch/$label.out" || true)
    awk -v l="$label" -v t="$best" -v n="$count" -v m="$mem" -v g="$tags" 'BEGIN {
        printf "%-9s %6d files in %6.2f s = %8.0f files/s, peak %6.1f MB, %7d tags\n",
               l, n, t, (t > 0 ? n / t : 0), m / 1024, g }'
    echo "$best" > "$scratch/$label.time"
}

echo "mediawiki: $count PHP files, $((bytes / 1024 / 1024)) MB"
measure qmttags "$qmttags" -p --limit-defs 3 -m "$scratch/mediawiki.qvmak"
(cd "$src" && measure ctags ctags -R --languages=PHP -f - .)
q=$(cat "$scratch/qmttags.time"); c=$(cat "$scratch/ctags.time")
awk -v q="$q" -v c="$c" 'BEGIN { if (q > 0) printf "qmttags is %.2fx the speed of ctags\n", c / q }'
echo "qmttags end lines: $(grep -c 'end-line:' "$scratch/qmttags.out"), with parameters:" \
     "$(grep -c 'parameters:' "$scratch/qmttags.out"), syntax errors reported:" \
     "$(grep -c ' -- near line ' "$scratch/qmttags.err" || true)"
