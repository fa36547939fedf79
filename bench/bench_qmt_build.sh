#!/usr/bin/env bash
# Build speed of qmt on a large real PHP code base: the PHP files of a Debian package, checked
# once with one "php -l" process per file and once with the pool of PHP workers, in one run.
# Prints files/s for both, the speed-up, and whether both gave the same messages.
#
#   bench/bench_qmt_build.sh [QMT]     (default build/bin/qmt)
# Environment: BENCH_PACKAGE (default mediawiki), BENCH_FILES (check only the first N files),
# BENCH_DIR (scratch directory, default a new temporary one, removed afterwards).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
qmt=$(readlink -f "${1:-$here/build/bin/qmt}")
[ -x "$qmt" ] || { echo "no qmt at $qmt (build it first)" >&2; exit 2; }

source "$here/bench/package_tree.sh"

# The project: every regular PHP file of the package (links may point into other packages).
proj=$scratch/root
find "$proj" -type f -name '*.php' | LC_ALL=C sort > files.txt
if [ -n "${BENCH_FILES:-}" ]; then
    head -n "$BENCH_FILES" files.txt > files.cut && mv files.cut files.txt
fi
count=$(wc -l < files.txt)
{
    echo "[base]"
    echo "projectName=bench"
    echo "projectDirectory=$proj"
    echo "projectType=2"
    echo "[files]"
    sed -e "s|^$proj/||" -e 's|$|=0|' files.txt
} > bench.qvmak

run() { # label, workers
    local start end
    start=$(date +%s.%N)
    QMT_CHECK_WORKERS=$2 "$qmt" -v -m "$scratch/bench.qvmak" > "out.$1" 2> "err.$1" || true
    end=$(date +%s.%N)
    echo "$start $end"
}

read -r s1 e1 < <(run lint 0)
read -r s2 e2 < <(run pool "${BENCH_WORKERS:-$(nproc)}")
same=no
cmp -s err.lint err.pool && cmp -s <(grep -v '^qmt: checked' out.lint) \
    <(grep -v '^qmt: checked' out.pool) && same=yes
awk -v n="$count" -v s1="$s1" -v e1="$e1" -v s2="$s2" -v e2="$e2" -v pkg="$package" \
    -v same="$same" -v errs="$(grep -c -- ' -- near line ' err.pool || true)" 'BEGIN {
    t1 = e1 - s1; t2 = e2 - s2
    printf "package %s: %d PHP files, %d with errors\n", pkg, n, errs
    printf "one php -l per file: %8.2f s %10.1f files/s\n", t1, n / t1
    printf "worker pool:         %8.2f s %10.1f files/s\n", t2, n / t2
    printf "speed-up: %.1fx; same messages and progress lines: %s\n", t1 / t2, same
}'
[ "$same" = yes ]
