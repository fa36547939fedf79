#!/usr/bin/env bash
# Find in Project against ripgrep and grep on a large real PHP code base: the PHP files of a
# Debian package (mediawiki by default), fetched with apt-get download into a scratch
# directory. For a table of queries it times the project search, rg -n and grep -rn /
# grep -rnE on the same files (best of five, warm cache; wall time and processor time, which
# is the fairer figure on a busy machine, and the search's own time inside the tool, which is
# what the IDE spends) and checks that all three report the same (file, line) pairs.
#
#   bench/project_search_speed.sh [build-dir]
# Environment: BENCH_PACKAGE (default mediawiki), BENCH_DIR (scratch directory, default a new
# temporary one, removed afterwards), BENCH_TREE (search this tree instead of a package's).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}") # the script changes folder
tool="$build/bench/bench_project_search"
[ -x "$tool" ] || { echo "build bench_project_search first ($tool)" >&2; exit 2; }

if [ -n "${BENCH_TREE:-}" ]; then
    src=$(realpath "$BENCH_TREE")
    package=$(basename "$src")
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cd "$scratch"
else
    source "$here/bench/package_tree.sh"
    src=$scratch/root
fi
export LC_ALL=C.UTF-8
files=$(find "$src" -type f -name '*.php' | wc -l)
bytes=$(find "$src" -type f -name '*.php' -print0 | du -cb --files0-from=- | tail -1 | cut -f1)
echo "$package: $files PHP files, $((bytes / 1024 / 1024)) MB"

best() { # command...: "wall cpu inside" of the fastest of five runs: wall and processor time
    # (user + sys) in seconds, and the search's own time in ms as our tool reports it on
    # standard error (what a user of the IDE waits for, without starting a process)
    local b="" c="" i="" out t u start ms
    for _ in 1 2 3 4 5; do
        start=$EPOCHREALTIME
        /usr/bin/time -o time.out -f '%U %S' "$@" > /dev/null 2> run.err || true
        t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
        u=$(tail -1 time.out | awk '{ printf "%.2f", $1 + $2 }')
        ms=$(sed -n 's/.* in \([0-9]*\) ms.*/\1/p' run.err)
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
        if [ -z "$c" ] || awk -v t="$u" -v b="$c" 'BEGIN { exit !(t < b) }'; then c=$u; fi
        if [ -n "$ms" ] && { [ -z "$i" ] || [ "$ms" -lt "$i" ]; }; then i=$ms; fi
    done
    echo "$b $c ${i:--}"
}

# label | text | our flags | grep options (our flags: c case, w whole words, r expression)
queries=(
    "plain word|function|c|-F"
    "rare word|wfDeprecated|c|-F"
    "ignore case|mediawiki||-Fi"
    "whole word|id|cw|-Fw"
    "whole, no case|null|w|-Fwi"
    "no match|qzxv_nothing_here|c|-F"
    "line start|^class |cr|-E"
    "line end|\\{\$|cr|-E"
    "expression|public (static )?function get[A-Z]|cr|-E"
    "dates|[0-9]{4}-[0-9]{2}-[0-9]{2}|cr|-E"
    "UTF-8 text|é|c|-F"
    "UTF-8, no case|ä||-Fi"
)
command -v rg > /dev/null || { echo "ripgrep is missing (apt-get install ripgrep)" >&2; exit 2; }
printf '%-16s %17s %8s %17s %7s %17s %7s  %s\n' query "ours wall/cpu" "inside" "rg wall/cpu" \
    "rg/ours" "grep wall/cpu" "grep/ours" "same (file, line)"
all_same=yes
for row in "${queries[@]}"; do
    IFS='|' read -r label text flags gopts <<< "$row"
    "$tool" "$src" php "$text" "$flags" 2> ours.err | LC_ALL=C sort > ours.txt
    grep -rn -a $gopts --include='*.php' -e "$text" "$src" | cut -d: -f1,2 | LC_ALL=C sort -u \
        > grep.txt || true
    # ripgrep takes grep's options but -E (its default syntax; -E is its encoding option), and
    # is told to read every file as grep does (no ignore files, hidden files, binary as text).
    ropts=${gopts//E/}
    [ "$ropts" = - ] && ropts=""
    rg -n -a -uuu $ropts --no-heading --glob '*.php' -e "$text" "$src" | cut -d: -f1,2 \
        | LC_ALL=C sort -u > rg.txt || true
    same=yes
    differ() { diff "$1" "$2" | grep -c '^[<>]' || true; }
    if ! cmp -s ours.txt grep.txt; then
        same="NO ($(differ ours.txt grep.txt) differ from grep)"
        all_same=no
    fi
    if ! cmp -s ours.txt rg.txt; then
        same="$same; NO ($(differ ours.txt rg.txt) differ from rg)"
        all_same=no
    fi
    read -r w1 c1 i1 < <(best "$tool" "$src" php "$text" "$flags")
    read -r w3 c3 _ < <(best rg -n -a -uuu $ropts --no-heading --glob '*.php' -e "$text" "$src")
    read -r w2 c2 _ < <(best grep -rn -a $gopts --include='*.php' -e "$text" "$src")
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }'; }
    printf '%-16s %8ss/%6ss %6sms %8ss/%6ss %6sx %8ss/%6ss %8sx  %s (%d lines)\n' "$label" \
        "$w1" "$c1" "$i1" "$w3" "$c3" "$(ratio "$w1" "$w3")" "$w2" "$c2" "$(ratio "$w1" "$w2")" \
        "$same" "$(wc -l < ours.txt)"
done
echo "all results identical to grep and rg: $all_same"
