#!/usr/bin/env python3
# Starts the IDE on a project whose editors come back with it and reports, from outside, when
# it is idle: the last processor use of its own process and of its whole process tree before
# a quiet spell, the longest stretch its GUI thread ran (or waited for a core) without a
# break, and how many runs of the tags tool it started. Medians over several starts.
#
#   bench/restore_idle.py [--runs N] [--no-debugger] [--no-live-check] [--no-project-check]
#                         IDE PROJECT SETTINGS_DIR
#
# SETTINGS_DIR holds qmtFE.ini (its tool paths pointing at the build); a copy is used, so the
# switches change nothing there. --no-project-check names a compiler that is not there, so the
# check of every project file that follows an opening cannot start (it would keep the IDE busy
# for a minute on a large project).
import argparse, os, re, shutil, signal, statistics, subprocess, sys, tempfile, time

QUIET_S = 1.5   # a spell this long without processor use ends a start
SAMPLE_S = 0.005
BUSY_SHARE = 0.7  # of a sample's wall time spent running or runnable: the thread was busy


def tree(pid):
    out = [pid]
    try:
        for t in os.listdir(f'/proc/{pid}/task'):
            for c in open(f'/proc/{pid}/task/{t}/children').read().split():
                out += tree(int(c))
    except OSError:
        pass
    return out


def cpu_ticks(pid, with_children=False):
    try:
        f = open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()
        return int(f[11]) + int(f[12]) + ((int(f[13]) + int(f[14])) if with_children else 0)
    except OSError:
        return 0


def thread_ns(pid):
    # time on a core and time runnable, waiting for one
    try:
        run, wait, _ = open(f'/proc/{pid}/task/{pid}/schedstat').read().split()
        return int(run) + int(wait)
    except (OSError, ValueError):
        return 0


def settings_copy(src, no_debugger, no_live_check, no_project_check=False):
    dst = tempfile.mkdtemp(prefix='restore-idle-')
    for name in os.listdir(src):
        if os.path.isfile(os.path.join(src, name)):
            shutil.copy2(os.path.join(src, name), dst)
    ini = os.path.join(dst, 'qmtFE.ini')
    text = open(ini, encoding='latin-1').read()
    if no_debugger:
        text = text.replace('debuggerEnabled=1', 'debuggerEnabled=0')
    if no_live_check:
        text = text.replace('[EditorOptions]\n', '[EditorOptions]\nLiveCheckDelay=0\n', 1)
    if no_project_check:
        text = re.sub(r'(?m)^qmtBinary=.*$', 'qmtBinary=/nonexistent/qmt', text)
    open(ini, 'w', encoding='latin-1').write(text)
    return dst


def one_start(exe, project, root):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QUORVANT_ROOT=root)
    hz = os.sysconf('SC_CLK_TCK')
    t0 = time.monotonic()
    p = subprocess.Popen([exe, project], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    last_tree = last_own = -1
    tree_change = own_change = 0.0
    tool_runs = set()
    last_ns, last_t = thread_ns(p.pid), time.monotonic()
    stretch = longest = 0.0
    while True:
        time.sleep(SAMPLE_S)
        now = time.monotonic()
        pids = tree(p.pid)
        for c in pids[1:]:
            if c in tool_runs:
                continue
            try:
                if 'qmttags' in open(f'/proc/{c}/cmdline', 'rb').read().decode(errors='replace'):
                    tool_runs.add(c)
            except OSError:
                pass
        own = cpu_ticks(p.pid)
        total = cpu_ticks(p.pid, True) + sum(cpu_ticks(c) for c in pids[1:])
        if total != last_tree:
            last_tree, tree_change = total, now - t0
        if own != last_own:
            last_own, own_change = own, now - t0
        ns = thread_ns(p.pid)
        wall = now - last_t
        if wall > 0 and (ns - last_ns) / 1e9 >= BUSY_SHARE * wall:
            stretch += wall
            longest = max(longest, stretch)
        else:
            stretch = 0.0
        last_ns, last_t = ns, now
        if now - t0 - tree_change > QUIET_S or now - t0 > 60:
            break
    rss = 0
    for line in open(f'/proc/{p.pid}/status'):
        if line.startswith('VmRSS'):
            rss = int(line.split()[1]) // 1024
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return {'own idle ms': own_change * 1000, 'tree idle ms': tree_change * 1000,
            'longest GUI stretch ms': longest * 1000, 'tool runs': len(tool_runs),
            'processor ms (own)': last_own * 1000 / hz, 'rss MB': rss}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--no-debugger', action='store_true')
    ap.add_argument('--no-live-check', action='store_true')
    ap.add_argument('--no-project-check', action='store_true')
    ap.add_argument('ide')
    ap.add_argument('project')
    ap.add_argument('settings')
    a = ap.parse_args()
    root = settings_copy(a.settings, a.no_debugger, a.no_live_check, a.no_project_check)
    try:
        results = [one_start(a.ide, a.project, root) for _ in range(a.runs)]
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for key in results[0]:
        values = [r[key] for r in results]
        print(f'{key:24} median {statistics.median(values):8.0f}   runs: '
              + ' '.join(f'{v:.0f}' for v in values))


if __name__ == '__main__':
    sys.exit(main())
