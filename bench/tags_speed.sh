#!/usr/bin/env bash
# Tags a large real PHP code base (the Debian mediawiki package, fetched here with
# apt-get download into a scratch directory and removed afterwards) with qmttags in project
# mode and with universal-ctags, and prints files per second and peak memory of both.
# Usage: bench/tags_speed.sh [build-dir]   (default: build)
# Environment: BENCH_TREE, the mediawiki tree to tag instead of a fresh download.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}") # the script changes folder
qmttags="$build/bin/qmttags"
[ -x "$qmttags" ] || { echo "build qmttags first ($qmttags)" >&2; exit 2; }
command -v ctags >/dev/null || { echo "universal-ctags is missing" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
if [ -n "${BENCH_TREE:-}" ]; then # an unpacked copy kept between runs
    src=$(realpath "$BENCH_TREE")
else
    apt-get download mediawiki >/dev/null
    dpkg-deb -x mediawiki_*.deb tree
    src="$scratch/tree/usr/share/mediawiki"
fi
find "$src" -name '*.php' -type f | sed "s|^$src/||" | sort > files.txt
count=$(wc -l < files.txt)
{
    printf '[base]\nprojectName=mediawiki\nprojectDirectory=%s\n[files]\n' "$src"
    sed 's/$/=0/' files.txt
} > mediawiki.qvmak
bytes=$(cd "$src" && xargs -d '\n' cat < "$scratch/files.txt" | wc -c)

measure() { # label, command...: runs the command three times, keeps the best wall time
    # and the best processor time (user + system; less disturbed by a busy machine)
    local label=$1; shift
    local best="" cpu="" mem=0 t m u s c
    for _ in 1 2 3; do
        /usr/bin/time -o "$scratch/$label.rusage" -f '%e %M %U %S' "$@" \
            > "$scratch/$label.out" 2> "$scratch/$label.err" || true
        read -r t m u s < <(tail -1 "$scratch/$label.rusage")
        c=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
        if [ -z "$cpu" ] || awk "BEGIN{exit !($c < $cpu)}"; then cpu=$c; fi
        [ "$m" -gt "$mem" ] && mem=$m
    done
    local tags; tags=$(grep -vc '^!' "$scratch/$label.out" || true)
    awk -v l="$label" -v t="$best" -v n="$count" -v m="$mem" -v g="$tags" -v c="$cpu" 'BEGIN {
        printf "%-8s %5d files in %5.2f s = %6.0f files/s (processor %5.2f s), " \
               "peak %5.1f MB, %6d tags\n", l, n, t, (t > 0 ? n / t : 0), c, m / 1024, g }'
    echo "$best" > "$scratch/$label.time"
    echo "$cpu" > "$scratch/$label.cpu"
}

echo "mediawiki: $count PHP files, $((bytes / 1024 / 1024)) MB"
measure qmttags "$qmttags" -p --limit-defs 3 -m "$scratch/mediawiki.qvmak"
(cd "$src" && measure ctags ctags -R --languages=PHP -f - .)
q=$(cat "$scratch/qmttags.time"); c=$(cat "$scratch/ctags.time")
qc=$(cat "$scratch/qmttags.cpu"); cc=$(cat "$scratch/ctags.cpu")
awk -v q="$q" -v c="$c" -v qc="$qc" -v cc="$cc" 'BEGIN { if (q > 0 && qc > 0)
    printf "qmttags is %.2fx the speed of ctags (%.2fx in processor time)\n", c / q, cc / qc }'
echo "qmttags end lines: $(grep -c 'end-line:' "$scratch/qmttags.out"), with parameters:" \
     "$(grep -c 'parameters:' "$scratch/qmttags.out"), syntax errors reported:" \
     "$(grep -c ' -- near line ' "$scratch/qmttags.err" || true)"
