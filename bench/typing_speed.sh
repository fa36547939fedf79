#!/usr/bin/env bash
# Typing into a 20,000-line PHP file, the IDE beside Geany (Debian package geany), both driven
# the same way through a private virtual X display: open the file, go to a line (Ctrl+L, which
# both bind to their go-to-line prompt), open a fresh line after it, then type 200 keys (the
# statements of bench_typing) as a user does, through the X server. The figure is the
# processor time the editor's process spent from the first key until a second after the last
# (from /proc/PID/task/*/schedstat, in nanoseconds): what handling the keys cost it, whatever
# the speed of the tool that sends them. A save afterwards checks that the keys arrived.
#
#   bench/typing_speed.sh [build-dir]
# Environment: BENCH_RUNS (runs per editor and line, default 3; the best is shown).
# Needs: xvfb, xdotool, x11-utils, geany.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
ide="$build/bin/quorvant-studio"
writer="$build/bench/bench_typing"
for t in Xvfb xdotool xdpyinfo geany; do
    command -v $t > /dev/null || { echo "$t is missing" >&2; exit 2; }
done
[ -x "$ide" ] && [ -x "$writer" ] \
    || { echo "build quorvant-studio and bench_typing first" >&2; exit 2; }
runs=${BENCH_RUNS:-3}

scratch=$(mktemp -d)
n=$((100 + RANDOM % 800))
Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp > /dev/null 2>&1 &
xpid=$!
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2> /dev/null
    kill "$xpid" 2> /dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

"$writer" --write-source "$scratch/source.php"
# The 200 keys: the statements again and again, a line break being the Return key.
python3 - "$scratch/keys.txt" << 'EOF'
import sys
typed = ("$sum = count($list) + max($a, $b) * 2; // check it\n"
         "$name = trim($first . $last);\n"
         "if ($sum > 10) {\n")
keys = (typed * 10)[:200]
open(sys.argv[1], "w").write(keys)
EOF

window_of() { # pid: the first visible window of the process
    local w=""
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --pid "$1" 2> /dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

cpu_ns() { # pid: processor time of all its threads so far
    cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%.0f", s }'
}

# The typing as one xdotool command: each line's text, then the Return key.
typing=()
while IFS= read -r text || [ -n "$text" ]; do
    [ -n "$text" ] && typing+=(type --delay 0 -- "$text")
    typing+=(key Return)
done < "$scratch/keys.txt"
[ "$(tail -c 1 "$scratch/keys.txt")" = $'\n' ] || unset 'typing[-1]' 'typing[-2]'

one_run() { # editor line: prints the processor milliseconds the keys cost the editor
    local editor=$1 line=$2 file=$scratch/typed.php size start end win
    cp "$scratch/source.php" "$file"
    size=$(stat -c %s "$file")
    if [ "$editor" = geany ]; then
        rm -rf "$scratch/geany"
        geany --new-instance --no-session --config="$scratch/geany" "$file" > /dev/null 2>&1 &
    else
        rm -rf "$scratch/root"
        mkdir -p "$scratch/root"
        # The build's settings, which name its compiler configuration (the PHP extensions).
        cp "$build/bin/qmtFE.ini" "$scratch/root/"
        QUORVANT_ROOT="$scratch/root/" "$ide" "$file" > /dev/null 2>&1 &
    fi
    pid=$!
    win=$(window_of "$pid") || { echo "no window" >&2; return 1; }
    sleep 3 # start-up work (highlighting, first paint) settles
    xdotool windowfocus --sync "$win" > /dev/null 2>&1 || true
    xdotool key --delay 100 ctrl+l
    sleep 1
    xdotool type --delay 20 "$line"
    xdotool key --delay 100 Return
    sleep 1
    # Without a window manager nobody gives the main window the focus back from the prompt.
    xdotool windowfocus --sync "$win" > /dev/null 2>&1 || true
    xdotool key --delay 100 End Return
    sleep 1
    start=$(cpu_ns "$pid")
    xdotool "${typing[@]}"
    sleep 1
    end=$(cpu_ns "$pid")
    xdotool key ctrl+s
    for _ in $(seq 1000); do
        [ "$(stat -c %s "$file")" != "$size" ] && break
        sleep 0.01
    done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=""
    [ "$(stat -c %s "$file")" != "$size" ] \
        || { echo "$editor: the typed text was not saved" >&2; return 1; }
    grep -qF 'if ($sum > 10) {' "$file" || { echo "$editor: keys were lost" >&2; return 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%d", (b - a) / 1e6 }'
}

best_of() { # editor line
    local b="" t
    for _ in $(seq "$runs"); do
        t=$(one_run "$1" "$2") || continue
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "${b:--}"
}

printf '%-6s %10s %10s %7s\n' line "IDE ms" "Geany ms" ratio
for line in 20 5000 9996 19990; do
    ours=$(best_of ide "$line")
    theirs=$(best_of geany "$line")
    printf '%-6s %10s %10s %7s\n' "$line" "$ours" "$theirs" \
        "$(awk -v a="$ours" -v b="$theirs" \
            'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')"
done
