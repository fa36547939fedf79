#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) into build-fuzz/ and runs one or all of
# them from seed corpora taken from the test data. Usage: scripts/fuzz.sh [target|all] [seconds]
# Prints per target: executions, coverage (cov/ft) and whether it found a fault; the exit
# status is non-zero when any did. Faulting inputs land in build-fuzz/crashes/. An input
# counts as a hang after QV_FUZZ_TIMEOUT (60) seconds of wall time: generous, because a
# fuzzer at the lowest priority on a busy machine may wait seconds for the processor.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${QV_FUZZ_BUILD_DIR:-build-fuzz}
which=${1:-all}
seconds=${2:-600}

targets=(ini keys qmtconf zpf projectdb tagfile errorline debugproto phptags pe elf)

# Seed directories per target: the tests' own data where it fits, plus fuzz/seeds/<target>.
seeds_of() {
    case $1 in
        ini) echo tests/settings/data ;;
        tagfile) echo tests/tags/data ;;
        errorline) echo tests/feutils/data tests/tags/data ;;
        debugproto) echo tests/debugger/data ;;
        phptags) echo tests/tags/data tests/debugger/data/site examples/hello_console \
                      examples/web_form ;;
        projectdb) echo examples/hello_console examples/web_form ;;
    esac
    [ -d "fuzz/seeds/$1" ] && echo "fuzz/seeds/$1"
    return 0
}
# Only files a target reads: the project database seeds are databases, the rest text.
seed_names() {
    case $1 in
        projectdb) echo '-name *.qvdb' ;;
        phptags) echo '( -name *.php -o -name *.inc )' ;;
        tagfile) echo '-name *.tags' ;;
        *) echo '-name *' ;;
    esac
}

if [ "$which" != all ] && [[ ! " ${targets[*]} " =~ " $which " ]]; then
    echo "fuzz: unknown target '$which' (one of: ${targets[*]})" >&2
    exit 2
fi

if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
        -DQV_BUILD_BENCH=OFF >/dev/null
fi
if [ "$which" = all ]; then
    cmake --build "$build_dir" --target qv_fuzz
else
    cmake --build "$build_dir" --target "fuzz_$which"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
failed=()
run_one() {
    local t=$1
    local corpus="$build_dir/corpus/$t" seeds="$build_dir/seeds/$t"
    local log="$build_dir/logs/$t.log"
    mkdir -p "$corpus" "$seeds" "$build_dir/crashes" "$build_dir/logs"
    # The seeds are copied flat, so files of the same name in two folders both count.
    local dir f
    local -a names
    set -f
    read -r -a names <<<"$(seed_names "$t")"
    for dir in $(seeds_of "$t"); do
        while IFS= read -r f; do
            cp "$f" "$seeds/$(echo "$f" | tr / _)"
        done < <(find "$dir" -maxdepth 1 -type f "${names[@]}")
    done
    set +f
    local status=0
    "$build_dir/fuzz/fuzz_$t" "$corpus" "$seeds" -max_total_time="$seconds" \
        -timeout="${QV_FUZZ_TIMEOUT:-60}" \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$root/$build_dir/crashes/$t-" >"$log" 2>&1 || status=$?
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    if [ $status -eq 0 ]; then
        printf '%-11s %10s runs  %-22s clean\n' "$t" "${runs:-?}" "$cov"
    else
        printf '%-11s %10s runs  %-22s FAULT (see %s)\n' "$t" "${runs:-?}" "$cov" "$log"
        failed+=("$t")
    fi
}

if [ "$which" = all ]; then
    for t in "${targets[@]}"; do run_one "$t"; done
else
    run_one "$which"
fi
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: faults in: ${failed[*]}" >&2; exit 1; }
