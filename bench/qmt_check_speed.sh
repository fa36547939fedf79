#!/usr/bin/env bash
# What a qmt build costs against the mechanism under it, on the PHP files of a Debian package
# (a library project, so no program is written), each pair alternated in one run, medians:
#   full      a full check (no check cache) against opcache_compile_file over the same files
#             in one bare PHP process per core;
#   rebuild   a rebuild after one file was edited (check cache on) against "php -l" of that
#             one file;
#   errors    the cost of a file with an error against a clean one: the first N files of the
#             package checked as they are and as copies with an error put in each (parse
#             errors and compile errors that end a PHP process, in turn).
#
#   bench/qmt_check_speed.sh [QMT]     (default build/bin/qmt)
# Environment: BENCH_PACKAGE (default mediawiki), BENCH_DIR (keeps the package), BENCH_ROUNDS
# (default 3), BENCH_ERROR_FILES (default 300), BENCH_COMPARE=1 also checks that the errors
# are those of one "php -l" per file, byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
qmt=$(readlink -f "${1:-$here/build/bin/qmt}")
[ -x "$qmt" ] || { echo "no qmt at $qmt (build it first)" >&2; exit 2; }
rounds=${BENCH_ROUNDS:-3}
cores=$(nproc)

source "$here/bench/package_tree.sh"

project() { # name, directory, file list -> name.qvmak
    {
        echo "[base]"
        echo "projectName=$1"
        echo "projectDirectory=$2"
        echo "projectType=2"
        echo "[files]"
        sed -e "s|^$2/||" -e 's|$|=0|' "$3"
    } > "$1.qvmak"
}

# Seconds of wall time and of processor time (user + system, children included) of a command.
timed() {
    /usr/bin/time -o time.out -f "%e %U %S" "$@" > /dev/null 2>&1 || true
    # The last line: a failing command's "Command exited ..." line comes first.
    tail -n 1 time.out | awk '{ printf "%s %.2f\n", $1, $2 + $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

opcache_items=(-d opcache.enable=1 -d opcache.enable_cli=1 -d opcache.file_update_protection=0
    -d opcache.memory_consumption=256 -d opcache.interned_strings_buffer=32
    -d opcache.max_accelerated_files=100000 -d opcache.optimization_level=0
    -d opcache.jit_buffer_size=0 -d display_errors=0 -d log_errors=0)
cat > bare.php <<'EOF'
<?php
while (($f = fgets(STDIN)) !== false) { @opcache_compile_file(rtrim($f, "\n")); }
EOF
# One bare PHP process per core, the files of the list dealt round-robin.
cat > bare.sh <<EOF
rm -f bare.part.*
split -n r/$cores "\$1" bare.part.
for part in bare.part.*; do php ${opcache_items[*]} bare.php < "\$part" & done
wait
EOF

proj=$scratch/root
find "$proj" -type f -name '*.php' | LC_ALL=C sort > files.txt
count=$(wc -l < files.txt)
project full "$proj" files.txt

# ---- full check --------------------------------------------------------------------------
: > full.q; : > full.b; : > full.qc; : > full.bc
for _ in $(seq "$rounds"); do
    read -r w c < <(timed env QMT_CHECK_CACHE=0 "$qmt" -m full.qvmak)
    echo "$w" >> full.q; echo "$c" >> full.qc
    read -r w c < <(timed bash bare.sh files.txt)
    echo "$w" >> full.b; echo "$c" >> full.bc
done
QMT_CHECK_CACHE=0 "$qmt" -v -m full.qvmak 2>/dev/null | grep '^qmt: checked' > full.summary || true
qw=$(median < full.q); bw=$(median < full.b); qc=$(median < full.qc); bc=$(median < full.bc)
awk -v n="$count" -v qw="$qw" -v bw="$bw" -v qc="$qc" -v bc="$bc" -v pkg="$package" \
    -v s="$(cut -d: -f3 full.summary)" 'BEGIN {
    printf "full check, %s, %d files: qmt %.2f s wall %.2f s cpu; bare opcache_compile_file " \
           "%.2f s wall %.2f s cpu: %.2fx wall, %.2fx cpu;%s\n",
           pkg, n, qw, qc, bw, bc, qw / bw, qc / bc, s }'

# ---- rebuild after one edit --------------------------------------------------------------
"$qmt" -m full.qvmak > /dev/null 2>&1 || true # fills the check cache
edited=$(sed -n "$((count / 2))p" files.txt)
: > re.q; : > re.l
for i in $(seq "$rounds"); do
    printf '\n// edit %s\n' "$i" >> "$edited"
    read -r w _ < <(timed "$qmt" -m full.qvmak)
    echo "$w" >> re.q
    read -r w _ < <(timed php -l "$edited")
    echo "$w" >> re.l
done
"$qmt" -v -m full.qvmak 2>/dev/null | grep 'check cache' > re.summary || true
awk -v q="$(median < re.q)" -v l="$(median < re.l)" -v pkg="$package" -v n="$count" \
    -v s="$(cat re.summary)" 'BEGIN {
    printf "rebuild after one edit, %s, %d files: qmt %.0f ms; php -l of that file %.0f ms " \
           "(%.1fx); %s\n", pkg, n, q * 1000, l * 1000, q / l, s }'

# ---- files with errors ---------------------------------------------------------------------
nerr=${BENCH_ERROR_FILES:-300}
rm -rf clean broken
mkdir -p clean broken
i=0
head -n "$nerr" files.txt | while read -r f; do
    i=$((i + 1))
    cp "$f" "clean/f$i.php"
    # The error goes first, so that no file's own first statement hides it.
    case $((i % 3)) in
    0) printf '<?php $qmt_bench = ; ?>' > "broken/f$i.php" ;;              # parse error
    1) printf '<?php function qmt_b() {} function qmt_b() {} ?>' > "broken/f$i.php" ;;
    2) printf '<?php function qmt_c() { break; } ?>' > "broken/f$i.php" ;; # compile errors
    esac
    cat "$f" >> "broken/f$i.php"
done
find "$scratch/clean" -name '*.php' | LC_ALL=C sort > clean.txt
find "$scratch/broken" -name '*.php' | LC_ALL=C sort > broken.txt
project clean "$scratch/clean" clean.txt
project broken "$scratch/broken" broken.txt
: > e.c; : > e.b
for _ in $(seq "$rounds"); do
    read -r w _ < <(timed env QMT_CHECK_CACHE=0 "$qmt" -m clean.qvmak)
    echo "$w" >> e.c
    read -r w _ < <(timed env QMT_CHECK_CACHE=0 "$qmt" -m broken.qvmak)
    echo "$w" >> e.b
done
QMT_CHECK_CACHE=0 "$qmt" -v -m broken.qvmak > broken.out 2> broken.err || true
same="not compared"
if [ -n "${BENCH_COMPARE:-}" ]; then
    QMT_CHECK_CACHE=0 QMT_CHECK_WORKERS=0 "$qmt" -v -m broken.qvmak > lint.out 2> lint.err || true
    same=no
    cmp -s broken.err lint.err && same=yes
fi
n=$(wc -l < broken.txt)
awk -v c="$(median < e.c)" -v b="$(median < e.b)" -v n="$n" -v same="$same" \
    -v errs="$(grep -c ' -- near line ' broken.err || true)" \
    -v s="$(grep '^qmt: checked' broken.out | cut -d: -f3)" 'BEGIN {
    printf "files with errors, %d files (%d with errors): %.2f ms a file; the same files " \
           "clean %.2f ms a file (%.1fx);%s; errors as php -l: %s\n",
           n, errs, b * 1000 / n, c * 1000 / n, b / c, s, same }'
