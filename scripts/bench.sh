#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints one table: each figure beside its anchor where the
# anchor was measured in the same run, and the machine it ran on.
#
#   scripts/bench.sh [NAME...]      NAME: a bench_*.cpp program (bench_capture ...), or
#                                   tags_speed / search_speed / qmt_build / qmt_check /
#                                   typing_speed
#                                   for the scripts;
#                                   default all
# Environment: QV_BUILD_DIR (default build), BENCH_FILES (qmt_build: check only the first N
# files of the package). The scripts fetch a Debian package with apt-get download.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QV_BUILD_DIR:-build}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen

programs=(bench_parse_errors bench_settings bench_project bench_capture bench_build_pane
          bench_tags bench_completion bench_search bench_editor_open bench_add_tree bench_typing)
scripts=(tags_speed search_speed qmt_build qmt_check typing_speed)
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=("${programs[@]}" "${scripts[@]}")

targets=()
for w in "${wanted[@]}"; do
    case $w in
    bench_*) targets+=("$w") ;;
    tags_speed) targets+=(qmttags) ;;
    search_speed) targets+=(bench_project_search) ;;
    qmt_build | qmt_check) targets+=(qmt) ;;
    typing_speed) targets+=(quorvant-studio bench_typing) ;;
    *) echo "unknown benchmark $w" >&2; exit 2 ;;
    esac
done
cmake --build "$build" --target "${targets[@]}" >"$out/build.log" 2>&1 \
    || { cat "$out/build.log" >&2; exit 1; }

for w in "${wanted[@]}"; do
    echo "running $w ..." >&2
    case $w in
    bench_*)
        "$build/bench/$w" --benchmark_out="$out/$w.json" --benchmark_out_format=json \
            >"$out/$w.txt" 2>&1 || echo "$w failed" >&2 ;;
    tags_speed) bench/tags_speed.sh "$build" >"$out/$w.txt" 2>&1 || echo "$w failed" >&2 ;;
    search_speed) bench/project_search_speed.sh "$build" >"$out/$w.txt" 2>&1 \
        || echo "$w failed" >&2 ;;
    qmt_build) bench/bench_qmt_build.sh "$build/bin/qmt" >"$out/$w.txt" 2>&1 \
        || echo "$w failed" >&2 ;;
    qmt_check) bench/qmt_check_speed.sh "$build/bin/qmt" >"$out/$w.txt" 2>&1 \
        || echo "$w failed" >&2 ;;
    typing_speed) bench/typing_speed.sh "$build" >"$out/$w.txt" 2>&1 || echo "$w failed" >&2 ;;
    esac
done

python3 - "$out" "${wanted[@]}" <<'EOF'
import json, os, re, subprocess, sys
out, wanted = sys.argv[1], sys.argv[2:]
# The anchor each measured figure is read beside: the plain mechanism the feature rests on.
anchors = {
    'BM_RunProcessCapture/0': 'BM_RawPipe', 'BM_RunProcessCapture/1': 'BM_RawPipe',
    'BM_OpenBigFile': 'BM_RawSetText',
    'BM_TypeInIde/20': 'BM_TypeInBareControl/20', 'BM_TypeInIde/5000': 'BM_TypeInBareControl/20',
    'BM_TypeInIde/9996': 'BM_TypeInBareControl/20',
    'BM_TypeInIde/19990': 'BM_TypeInBareControl/20',
}
rows = []
def ms(b):
    scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b['time_unit']]
    return b['real_time'] * scale
for w in wanted:
    path = os.path.join(out, w + '.json')
    if w.startswith('bench_'):
        try:
            data = json.load(open(path))
        except Exception:
            rows.append((w, 'did not run', '', '')); continue
        # "BM_X/10/iterations:3/real_time" is named "BM_X/10" here.
        by = {re.sub(r'/(iterations:\d+|real_time)', '', b['name']): b
              for b in data['benchmarks'] if b.get('run_type') != 'aggregate'}
        for name, b in by.items():
            if name in anchors.values():
                continue
            figure = '%.1f ms' % ms(b)
            extra = [f'longest step gap {b[k]:.0f} ms'
                     for k in ('longest_step_gap_ms',) if k in b]
            if extra: figure += ' (' + ', '.join(extra) + ')'
            a = anchors.get(name)
            if a and a in by:
                ratio = ms(b) / ms(by[a])
                rows.append((w, name, figure, '%s %.1f ms (%.1fx)' % (a, ms(by[a]), ratio)))
            else:
                rows.append((w, name, figure, ''))
    else:
        text = open(os.path.join(out, w + '.txt')).read()
        if w == 'search_speed':
            # "label  ours-wall/ours-cpu  inside  rg-wall/rg-cpu  ratio  grep-wall/grep-cpu
            # ratio  same (n lines)"
            time = r'(\S+s/\s*\S+s)'
            for m in re.finditer(r'^(\S.*?)\s{2,}' + time + r'\s+(\S+ms)\s+' + time
                                 + r'\s+(\S+x)\s+' + time + r'\s+(\S+x)\s+(.*)$', text, re.M):
                rows.append((w, 'Find in Project, ' + m.group(1),
                             '%s wall/cpu, %s inside' % (m.group(2), m.group(3)),
                             'rg -n %s (%s as fast); grep -rn %s (%s as fast); same results: %s'
                             % (m.group(4), m.group(5), m.group(6), m.group(7), m.group(8))))
            if not rows or rows[-1][0] != w:
                rows.append((w, 'Find in Project against grep', 'did not run', ''))
        elif w == 'typing_speed':
            # "line  IDE-ms  Geany-ms  ratio"
            for m in re.finditer(r'^(\d+)\s+(\S+)\s+(\S+)\s+(\S+)$', text, re.M):
                rows.append((w, '200 keys at line %s, processor time' % m.group(1),
                             '%s ms' % m.group(2), 'Geany %s ms (%s)' % (m.group(3), m.group(4))))
            if not rows or rows[-1][0] != w:
                rows.append((w, 'typing against Geany', 'did not run', ''))
        elif w == 'qmt_check':
            # "full check, ...: qmt ...; bare opcache_compile_file ..." and the like
            for m in re.finditer(r'^(full check|rebuild after one edit|files with errors)'
                                 r'(, [^:]*): (.*?); (.*)$', text, re.M):
                rows.append((w, 'qmt, ' + m.group(1) + m.group(2), m.group(3), m.group(4)))
            if not rows or rows[-1][0] != w:
                rows.append((w, 'qmt check against PHP', 'did not run', ''))
        elif w == 'tags_speed':
            q = re.search(r'^qmttags\s+(.*)$', text, re.M)
            c = re.search(r'^ctags\s+(.*)$', text, re.M)
            rows.append((w, 'qmttags -p over mediawiki', q.group(1) if q else 'did not run',
                         'ctags ' + c.group(1) if c else ''))
        else:
            p = re.search(r'^worker pool:\s+(.*)$', text, re.M)
            l = re.search(r'^one php -l per file:\s+(.*)$', text, re.M)
            n = re.search(r'^package .*$', text, re.M)
            rows.append((w, 'qmt build, ' + (n.group(0) if n else 'package'),
                         'pool ' + p.group(1) if p else 'did not run',
                         'php -l per file ' + l.group(1) if l else ''))
cpu = subprocess.run("lscpu | sed -n 's/^Model name: *//p'", shell=True, capture_output=True,
                     text=True).stdout.strip()
load = open('/proc/loadavg').read().split()[:3]
mem = int(open('/proc/meminfo').readline().split()[1]) // 1024 // 1024
print(f'Machine: {cpu}, {os.cpu_count()} cores, {mem} GB, load average {" ".join(load)}'
      ' at the end of the run')
print()
print('| program | benchmark | figure | anchor (same run) |')
print('|---|---|---|---|')
for r in rows:
    print('| ' + ' | '.join(r) + ' |')
EOF
