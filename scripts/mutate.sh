#!/usr/bin/env bash
# Mutation score of the core libraries: applies each mutant of scripts/mutants.txt, one at a
# time, to a scratch copy of the tree, rebuilds that copy incrementally, runs the area's tests
# and counts the mutant killed when any of them fails. The worktree itself is never changed.
#
#   scripts/mutate.sh [-a AREA] [-n FIRST-LAST] [-m N,N...] [-k]
#     -a AREA   only the mutants of one area (common, settings, project, driver, textsearch,
#               tags, debugger)
#     -n A-B    only mutants A to B (1-based, as numbered in the output)
#     -m N,N    only the mutants numbered so (to judge survivors again after new tests)
#     -k        keep going with a stale mutant list instead of stopping
# Environment: QV_MUTATE_DIR (scratch, default build-mutate), QV_MUTATE_TIMEOUT (seconds per
# test program, default 180). Run it niced: it rebuilds once per mutant.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
list=scripts/mutants.txt
work=${QV_MUTATE_DIR:-$root/build-mutate}
src=$work/src
bld=$work/build
timeout_s=${QV_MUTATE_TIMEOUT:-180}
only_area=""
range=""
picked=""
keep_going=0
while getopts "a:n:m:k" opt; do
    case $opt in
    a) only_area=$OPTARG ;;
    n) range=$OPTARG ;;
    m) picked=",$OPTARG," ;;
    k) keep_going=1 ;;
    *) sed -n 2,13p "$0"; exit 2 ;;
    esac
done

# The test folders that judge each area's mutants.
area_tests() {
    case $1 in
    common) echo tests/common ;;
    settings) echo tests/settings ;;
    project) echo tests/project ;;
    driver) echo tests/driver tests/feutils ;;
    textsearch) echo tests/editor/tst_projectsearch.cpp tests/editor/tst_search.cpp ;;
    tags) echo tests/tags ;;
    debugger) echo tests/debugger ;;
    *) return 1 ;;
    esac
}
area_targets() { # a folder stands for all its suites, a file for itself
    local d
    for d in $(area_tests "$1"); do
        case $d in
        *.cpp) basename "$d" .cpp ;;
        *) for f in "$src/$d"/tst_*.cpp; do basename "$f" .cpp; done ;;
        esac
    done
}

# --- Parse the list: "@ area path" starts a file; "- old" / "+ new" pairs are mutants. In
# the texts "\n" stands for a line break; a "+" with nothing after it deletes the old text.
areas=() files=() olds=() news=()
cur_area="" cur_file="" pending=""
while IFS= read -r line || [ -n "$line" ]; do
    case $line in
    '#'* | '') continue ;;
    '@ '*) read -r _ cur_area cur_file <<<"$line" ;;
    '- '*) pending=${line#- } ;;
    '+' | '+ '*)
        areas+=("$cur_area") files+=("$cur_file") olds+=("$pending")
        news+=("${line#+}"); news[-1]=${news[-1]# }
        pending="" ;;
    *) echo "mutants.txt: cannot read: $line" >&2; exit 2 ;;
    esac
done <"$list"
total=${#olds[@]}
first=1 last=$total
if [ -n "$range" ]; then first=${range%-*}; last=${range#*-}; fi

# --- The scratch copy: newer sources copied over, so the build stays incremental.
mkdir -p "$src" "$bld"
for entry in "$root"/* "$root"/.[!.]*; do
    case ${entry##*/} in build* | .git | .cache) continue ;; esac
    # Copied files take the time of the copy: an object built from an older copy is then
    # older than its source, so the change is rebuilt.
    [ -e "$entry" ] && cp -R -P --update --preserve=mode "$entry" "$src/"
done
current=""
restore() {
    # Put back the file under mutation; a fresh time makes ninja rebuild it (a cache hit).
    if [ -n "$current" ] && [ -f "$current.orig" ]; then
        mv -f "$current.orig" "$current"
        touch "$current"
    fi
    current=""
}
trap 'restore; exit 130' INT TERM
trap restore EXIT
if [ ! -f "$bld/build.ninja" ]; then
    cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        >"$work/configure.log" 2>&1 || { echo "configure failed: $work/configure.log"; exit 1; }
fi

# The system interpreter when there is one: a version manager's shim costs seconds a call.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3

apply() { # file old new -> 0 when the old text occurs exactly once and was replaced
    "$py" - "$1" "$2" "$3" <<'EOF'
import sys
path, old, new = sys.argv[1], sys.argv[2].replace('\\n', '\n'), sys.argv[3].replace('\\n', '\n')
text = open(path, encoding='utf-8').read()
if text.count(old) != 1:
    sys.exit(1)
open(path, 'w', encoding='utf-8').write(text.replace(old, new, 1))
EOF
}

run_test() { # target -> 0 when it passes
    QT_QPA_PLATFORM=offscreen QUORVANT_ROOT= timeout -k 5 "$timeout_s" \
        "$bld/tests/$1" -silent >>"$work/last-test.log" 2>&1
}

# The area's tests, the one named after the mutated file first (it usually kills soonest).
ordered_targets() { # area file
    local stem t first=""
    stem=$(basename "$2" .cpp)
    for t in $(area_targets "$1"); do
        case $stem in "${t#tst_}"*) first=$t ;; esac
    done
    [ -n "$first" ] && echo "$first"
    for t in $(area_targets "$1"); do [ "$t" != "$first" ] && echo "$t"; done
}

# Builds and runs the tests one by one, stopping at the first failure, so that a mutant is
# usually judged after one link. Prints the test that failed. 0 killed, 1 survived,
# 2 the mutant does not build.
judge() { # area file
    local t built=0
    for t in $(ordered_targets "$1" "$2"); do
        cmake --build "$bld" --target "$t" >>"$work/build.log" 2>&1 || {
            [ $built -eq 0 ] && return 2
            echo "$t (build)"; return 0
        }
        built=1
        run_test "$t" || { echo "$t"; return 0; }
    done
    return 1
}

# --- Stale entries are found before any time is spent.
stale=0
for ((i = first - 1; i < last; i++)); do
    [ -n "$only_area" ] && [ "${areas[i]}" != "$only_area" ] && continue
    n=$("$py" -c 'import sys; print(open(sys.argv[1]).read().count(
        sys.argv[2].replace("\\n", "\n")))' "$src/${files[i]}" "${olds[i]}")
    if [ "$n" != 1 ]; then
        echo "stale mutant $((i + 1)) (${files[i]}): old text occurs $n times: ${olds[i]}"
        stale=$((stale + 1))
    fi
done
[ $stale -gt 0 ] && [ $keep_going -eq 0 ] && exit 2

# --- The unmutated tree must pass, or no mutant can be judged.
used_areas=$(for ((i = first - 1; i < last; i++)); do
    [ -n "$picked" ] && [[ $picked != *",$((i + 1)),"* ]] && continue
    echo "${areas[i]}"
done | sort -u)
[ -n "$only_area" ] && used_areas=$only_area
for a in $used_areas; do
    : >"$work/last-test.log"
    cmake --build "$bld" --target $(area_targets "$a") >"$work/build.log" 2>&1 \
        || { echo "the unmutated $a build fails: $work/build.log"; exit 1; }
    for t in $(area_targets "$a"); do
        run_test "$t" || { echo "the unmutated $t fails: $work/last-test.log"; exit 1; }
    done
done

# The areas take turns, so that a run cut short still has a figure for each of them.
order=()
declare -A seen_in_area
for ((i = first - 1; i < last; i++)); do
    [ -n "$picked" ] && [[ $picked != *",$((i + 1)),"* ]] && continue
    r=${seen_in_area[${areas[i]}]:-0}
    seen_in_area[${areas[i]}]=$((r + 1))
    order+=("$(printf '%05d %05d' "$r" "$i")")
done
mapfile -t order < <(printf '%s\n' "${order[@]}" | sort | sed 's/.* 0*//; s/^$/0/')

declare -A killed survived stillborn
results=$work/results.txt
: >"$results"
for i in "${order[@]}"; do
    a=${areas[i]}
    [ -n "$only_area" ] && [ "$a" != "$only_area" ] && continue
    f=$src/${files[i]}
    label="$((i + 1)) $a ${files[i]}: '${olds[i]}' -> '${news[i]}'"
    cp -p "$f" "$f.orig"
    current=$f
    if ! apply "$f" "${olds[i]}" "${news[i]}"; then
        restore; echo "STALE    $label" | tee -a "$results"; continue
    fi
    : >"$work/last-test.log"
    : >"$work/build.log"
    by=$(judge "$a" "${files[i]}")
    case $? in
    0) verdict=KILLED; killed[$a]=$((${killed[$a]:-0} + 1)); label="$label [$by]" ;;
    1) verdict=SURVIVED; survived[$a]=$((${survived[$a]:-0} + 1)) ;;
    *) verdict=STILLBORN; stillborn[$a]=$((${stillborn[$a]:-0} + 1)) ;;
    esac
    restore
    echo "$verdict $label" | tee -a "$results"
done
# Leave the scratch build matching the sources for the next run.
cmake --build "$bld" --target $(for a in $used_areas; do area_targets "$a"; done) \
    >"$work/build.log" 2>&1

echo
printf '%-9s %7s %9s %10s %7s\n' area killed survived stillborn score
all_k=0 all_s=0
for a in $used_areas; do
    k=${killed[$a]:-0} s=${survived[$a]:-0} b=${stillborn[$a]:-0}
    all_k=$((all_k + k)) all_s=$((all_s + s))
    score=$([ $((k + s)) -gt 0 ] && echo "$((100 * k / (k + s)))%" || echo -)
    printf '%-9s %7d %9d %10d %7s\n' "$a" "$k" "$s" "$b" "$score"
done
[ $((all_k + all_s)) -gt 0 ] && printf '%-9s %7d %9d %10s %6d%%\n' all "$all_k" "$all_s" "" \
    "$((100 * all_k / (all_k + all_s)))"
echo "survivors:"
grep '^SURVIVED' "$results" || echo "  none"
