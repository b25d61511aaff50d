#!/usr/bin/python3
"""Run one engine once under the current X display and measure it.

usage: measure.py ENGINE GAMEDIR TITLE OUTDIR RUN [SHOT.png]

ENGINE is 'tsuzuri' (ours), 'onscripter' or 'renpy'. Must run inside xvfb-run (DISPLAY set).
With EXIT_AFTER set (a mark such as "L2 done") the run is an exit run: 1 s after that mark
the engine gets SIGTERM, and the time until its window is gone and until it has exited is
measured (written as OUTDIR/ENGINE-exitRUN.json); the other figures come from full runs.
The engine writes time marks (L<n> show / done / end) to $MARK_LOG; this
script sets MARK_LOG, starts the engine under /usr/bin/time -v, samples
/proc/PID/stat (+ status, + every thread, + the Xvfb server) every 50 ms,
notes when the window maps (polling xdotool every 20 ms), watches the window
with tools/xwatch.py (first non-flat frame, every damage rectangle), takes a
screenshot during the long idle hold, and writes OUTDIR/ENGINE-runRUN.json.
"""
import json, os, signal, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
HZ = os.sysconf("SC_CLK_TCK")
SAMPLE_S = 0.05
DEADLINE_S = 110.0
IDLE_LINE = 10


def now():
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(x) for x in f.read().split()]
    except OSError:
        return []


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def stat_ticks(path):
    """utime+stime (clock ticks) of /proc/.../stat, and the comm."""
    with open(path) as f:
        s = f.read()
    name = s[s.index("(") + 1:s.rindex(")")]
    rest = s[s.rindex(")") + 2:].split()
    return int(rest[11]) + int(rest[12]), name


def status(pid):
    d = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            k, _, v = line.partition(":")
            if k in ("VmRSS", "VmHWM", "voluntary_ctxt_switches",
                     "nonvoluntary_ctxt_switches", "Threads"):
                d[k] = int(v.split()[0])
    return d


def thread_ticks(pid):
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        try:
            out[int(tid)] = stat_ticks("/proc/%d/task/%s/stat" % (pid, tid))
        except (OSError, ValueError, IndexError):
            pass
    return out


def interp(series, t):
    """Cumulative value of a [(t, v)] series at time t (linear)."""
    if not series:
        return None
    if t <= series[0][0]:
        return series[0][1]
    if t >= series[-1][0]:
        return series[-1][1]
    lo, hi = 0, len(series) - 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if series[mid][0] <= t:
            lo = mid
        else:
            hi = mid
    (t0, v0), (t1, v1) = series[lo], series[hi]
    return v0 + (v1 - v0) * (t - t0) / (t1 - t0) if t1 > t0 else v0


def rate(series, windows, scale=1.0):
    """Sum of increments over windows / sum of window lengths."""
    tot, wall = 0.0, 0.0
    for a, b in windows:
        if b <= a:
            continue
        va, vb = interp(series, a), interp(series, b)
        if va is None:
            return None
        tot += vb - va
        wall += b - a
    return tot * scale / wall if wall else None


def parse_time_v(path):
    d = {}
    try:
        for line in open(path):
            k, _, v = line.strip().rpartition(": ")
            d[k] = v
    except OSError:
        return {}
    def hms(s):
        parts = [float(x) for x in s.split(":")]
        sec = 0.0
        for p in parts:
            sec = sec * 60 + p
        return sec
    out = {}
    try:
        out["user_s"] = float(d["User time (seconds)"])
        out["sys_s"] = float(d["System time (seconds)"])
        out["peak_rss_kb"] = int(d["Maximum resident set size (kbytes)"])
        out["wall_s"] = hms(d["Elapsed (wall clock) time (h:mm:ss or m:ss)"])
        out["exit_status"] = int(d.get("Exit status", "-1"))
        out["vol_ctxt"] = int(d.get("Voluntary context switches", "0"))
        out["invol_ctxt"] = int(d.get("Involuntary context switches", "0"))
    except (KeyError, ValueError):
        pass
    return out


def mapping_rss(pid):
    """RSS in KiB by mapped file name ("[heap]", "[anon]", ...) from /proc/PID/smaps."""
    sizes, name = {}, None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                parts = line.split()
                if not parts:
                    continue
                if "-" in parts[0] and not parts[0].endswith(":"):
                    name = os.path.basename(parts[5]) if len(parts) > 5 else "[anon]"
                elif parts[0] == "Rss:":
                    sizes[name] = sizes.get(name, 0) + int(parts[1])
    except OSError:
        return None
    return sizes


def is_gl_driver(name):
    """The software GL driver's own files: LLVM, the Mesa DRI/Gallium driver and its GL/EGL front ends."""
    return (name.startswith("libLLVM") or name.endswith("_dri.so") or name.startswith("libgallium")
            or name.startswith("libGLX_mesa") or name.startswith("libEGL_mesa") or name.startswith("libglapi"))


def window_viewable(wid):
    r = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True)
    return r.returncode == 0 and "IsViewable" in r.stdout


def thread_group(name):
    # llvmpipe-0 .. llvmpipe-14 -> llvmpipe-*, etc.
    base = name.rstrip("0123456789")
    return base + "*" if base != name else name


def main():
    engine, gamedir, title, outdir, run = sys.argv[1:6]
    shot = sys.argv[6] if len(sys.argv) > 6 else None
    os.makedirs(outdir, exist_ok=True)
    exit_after = os.environ.get("EXIT_AFTER")
    tag = "%s-%s%s" % (engine, "exit" if exit_after else "run", run)
    if exit_after:
        shot = None
    marks_path = os.path.join(outdir, tag + ".marks")
    time_path = os.path.join(outdir, tag + ".time")
    watch_path = os.path.join(outdir, tag + ".xwatch")
    log_path = os.path.join(outdir, tag + ".log")
    for p in (marks_path, time_path, watch_path):
        if os.path.exists(p):
            os.unlink(p)
    env = dict(os.environ, MARK_LOG=marks_path)
    if engine == "tsuzuri":
        # Our program, copied into its game folder; it writes the same marks to the file
        # TSUZURI_LINE_MARKS names, and its count of presented frames at exit.
        cmd = [os.path.join(gamedir, "tsuzuri")]
        env.update(TSUZURI_LINE_MARKS=marks_path, TSUZURI_FRAME_STATS="1")
    elif engine == "onscripter":
        cmd = ["/usr/games/onscripter", "-r", gamedir]
    elif engine.startswith("renpy"):
        cmd = ["/usr/games/renpy", gamedir]
    else:
        sys.exit("unknown engine " + engine)
    env.setdefault("SDL_AUDIODRIVER", "dummy")

    # The Xvfb of this xvfb-run: a sibling, child of our parent shell.
    xvfb_pid = None
    for c in children(os.getppid()):
        if comm(c) == "Xvfb":
            xvfb_pid = c

    log = open(log_path, "w")
    t0 = now()
    timer = subprocess.Popen(["/usr/bin/time", "-v", "-o", time_path] + cmd,
                             cwd=gamedir, env=env, stdout=log, stderr=subprocess.STDOUT)
    pid = None
    while pid is None and timer.poll() is None:
        kids = children(timer.pid)
        if kids:
            pid = kids[0]
        else:
            time.sleep(0.001)
    if pid is None:
        sys.exit("engine did not start")

    samples = []      # (t, cpu_ticks, rss_kb, main_ctxt, xvfb_ticks)
    tsamples = {}     # group -> [(t, ticks summed over the group's threads)]
    thread_last = {}  # tid -> (ticks, name)
    t_map = wid = None
    geom = None
    watcher = None
    shot_done = shot is None
    shot_t = None
    timed_out = False
    next_t = now()
    marks = {}
    threads_max = 0
    maps_kb = None    # RSS by mapping, read once during the long hold
    t_term = t_gone = None

    def read_marks():
        try:
            for line in open(marks_path):
                parts = line.split()
                if len(parts) >= 2:
                    marks[" ".join(parts[:-1])] = float(parts[-1])
        except OSError:
            pass

    while timer.poll() is None:
        t = now()
        try:
            ticks, _ = stat_ticks("/proc/%d/stat" % pid)
            st = status(pid)
            xt = stat_ticks("/proc/%d/stat" % xvfb_pid)[0] if xvfb_pid else 0
            th = thread_ticks(pid)
        except (OSError, ValueError):
            time.sleep(0.005)
            continue
        threads_max = max(threads_max, st.get("Threads", 0))
        samples.append((t, ticks, st.get("VmRSS", 0),
                        st.get("voluntary_ctxt_switches", 0) + st.get("nonvoluntary_ctxt_switches", 0),
                        xt))
        thread_last.update(th)
        groups = {}
        for tid, (tk, name) in thread_last.items():
            g = thread_group(name)
            groups[g] = groups.get(g, 0) + tk
        for g, v in groups.items():
            tsamples.setdefault(g, []).append((t, v))

        if t_map is None:
            # by _NET_WM_PID (Ren'Py's UTF8_STRING WM_NAME is not matched by
            # xdotool --name here), else by title
            ids = []
            for how in (["--pid", str(pid)], ["--name", "^%s$" % title]):
                r = subprocess.run(["xdotool", "search", "--onlyvisible"] + how,
                                   capture_output=True, text=True)
                ids = r.stdout.split()
                if ids:
                    break
            if ids:
                t_map = now()
                wid = int(ids[0])
                watcher = subprocess.Popen([sys.executable, os.path.join(HERE, "xwatch.py"),
                                            str(wid), watch_path, str(DEADLINE_S + 5)])
                g = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(wid)],
                                   capture_output=True, text=True).stdout
                geom = dict(l.split("=", 1) for l in g.split() if "=" in l)
        if maps_kb is None or exit_after:
            read_marks()
        k = "L%d done" % IDLE_LINE
        if maps_kb is None and k in marks and t >= marks[k] + 1.5:
            maps_kb = mapping_rss(pid)
        if exit_after and t_term is None and exit_after in marks and t >= marks[exit_after] + 1.0:
            t_term = now()
            os.kill(pid, signal.SIGTERM)
        if t_term is not None and t_gone is None and wid is not None and not window_viewable(wid):
            t_gone = now()
        if not shot_done:
            read_marks()
            k = "L%d done" % IDLE_LINE
            if k in marks and t >= marks[k] + 1.0 and geom:
                subprocess.run(["import", "-window", "root", "-crop",
                                "%sx%s+%s+%s" % (geom["WIDTH"], geom["HEIGHT"], geom["X"], geom["Y"]),
                                "+repage", shot])
                shot_t = t
                shot_done = True
        if t - t0 > DEADLINE_S and not timed_out:
            timed_out = True
            os.kill(pid, signal.SIGTERM)
        if timed_out and t - t0 > DEADLINE_S + 5:
            os.kill(pid, signal.SIGKILL)
        if t_term is not None:
            time.sleep(0.002)
            next_t = now()
        elif t_map is None:
            time.sleep(0.02)
        else:
            next_t += SAMPLE_S
            time.sleep(max(0.0, next_t - now()))
    t_exit = now()
    timer.wait()
    if t_term is not None and t_gone is None:
        t_gone = t_exit
    if watcher:
        time.sleep(0.3)
        watcher.send_signal(signal.SIGTERM)
        try:
            watcher.wait(timeout=5)
        except subprocess.TimeoutExpired:
            watcher.kill()
    read_marks()
    if engine.startswith("renpy") and os.path.exists(os.path.join(gamedir, "log.txt")):
        with open(os.path.join(gamedir, "log.txt")) as src, \
                open(os.path.join(outdir, tag + ".renpy-log.txt"), "w") as dst:
            dst.write(src.read())

    # -------- analysis
    tv = parse_time_v(time_path)
    cpu = [(s[0], s[1] / HZ) for s in samples]
    xcpu = [(s[0], s[4] / HZ) for s in samples]
    ctx = [(s[0], float(s[3])) for s in samples]
    frame_t = None
    damage = []
    for line in open(watch_path) if os.path.exists(watch_path) else []:
        p = line.split()
        if p[0] == "frame" and frame_t is None:
            frame_t = float(p[1])
        elif p[0] == "d":
            damage.append((float(p[1]), int(p[4]) * int(p[5])))

    def dmg_rate(windows, px=False):
        """Damage rectangles (or Mpx) per second inside the windows (step count)."""
        tot, wall = 0.0, 0.0
        for a, b in windows:
            if b <= a:
                continue
            wall += b - a
            tot += sum((ar * 1e-6 if px else 1) for t, ar in damage if a <= t < b)
        return tot / wall if wall else None

    def m(k):
        return marks.get(k)

    typing, holds = [], []
    for i in range(2, 21):
        a, b, c = m("L%d show" % i), m("L%d done" % i), m("L%d end" % i)
        if a and b:
            typing.append((a, b))
        if b and c and i != IDLE_LINE:
            holds.append((b, c))
    idle = []
    a, c = m("L%d done" % IDLE_LINE), m("L%d end" % IDLE_LINE)
    if a and c:
        idle = [(a + 2.0, c - 0.5)]   # screenshot is taken at a + 1.0
    first_damage = damage[0][0] if damage else None
    driver_kb = sum(kb for name, kb in (maps_kb or {}).items() if is_gl_driver(name))
    res = {
        "engine": engine, "run": int(run), "timed_out": timed_out,
        "kind": "exit" if exit_after else "full",
        "start_first_present_s": (first_damage - t0) if first_damage else None,
        "threads_max": threads_max,
        "gl_driver_rss_mb": driver_kb / 1024.0 if maps_kb else None,
        "largest_mappings": sorted(((n, round(kb / 1024.0, 1)) for n, kb in (maps_kb or {}).items()),
                                   key=lambda kv: -kv[1])[:8],
        "exit_window_gone_s": (t_gone - t_term) if t_term is not None else None,
        "exit_process_s": (t_exit - t_term) if t_term is not None else None,
        "cores": os.cpu_count(),
        "start_window_mapped_s": (t_map - t0) if t_map else None,
        "start_first_frame_s": (frame_t - t0) if frame_t else None,
        "start_first_line_s": (m("L1 show") - t0) if m("L1 show") else None,
        "typing_cpu_per_s": rate(cpu, typing),
        "hold_cpu_per_s": rate(cpu, holds),
        "idle_cpu_per_s": rate(cpu, idle),
        "typing_xserver_cpu_per_s": rate(xcpu, typing),
        "idle_xserver_cpu_per_s": rate(xcpu, idle),
        "typing_damage_rects_per_s": dmg_rate(typing),
        "idle_damage_rects_per_s": dmg_rate(idle),
        "typing_damage_mpx_per_s": dmg_rate(typing, True),
        "idle_damage_mpx_per_s": dmg_rate(idle, True),
        "idle_main_thread_ctxsw_per_s": rate(ctx, idle),
        "typing_main_thread_ctxsw_per_s": rate(ctx, typing),
        "peak_rss_mb": tv.get("peak_rss_kb", 0) / 1024.0,
        "total_cpu_s": tv.get("user_s", 0) + tv.get("sys_s", 0),
        "user_s": tv.get("user_s"), "sys_s": tv.get("sys_s"),
        "wall_s": tv.get("wall_s"), "exit_status": tv.get("exit_status"),
        "script_cpu_s": (interp(cpu, m("quit")) - interp(cpu, m("L1 show")))
        if m("quit") and m("L1 show") else None,
        "script_wall_s": (m("quit") - m("L1 show")) if m("quit") and m("L1 show") else None,
        "mean_typing_s": sum(b - a for a, b in typing) / len(typing) if typing else None,
        "mean_hold_s": sum(b - a for a, b in holds) / len(holds) if holds else None,
        "idle_hold_s": (c - a) if a and c else None,
        "lines_shown": sum(1 for i in range(1, 21) if m("L%d end" % i)),
        "threads": {g: {"total_s": round(s[-1][1] / HZ, 3),
                        "typing_cpu_per_s": rate([(t, v / HZ) for t, v in s], typing),
                        "idle_cpu_per_s": rate([(t, v / HZ) for t, v in s], idle)}
                    for g, s in sorted(tsamples.items())},
        "screenshot": shot if shot_t else None,
        "samples": len(samples),
    }
    if maps_kb:
        res["non_driver_peak_rss_mb"] = res["peak_rss_mb"] - res["gl_driver_rss_mb"]
    with open(os.path.join(outdir, tag + ".json"), "w") as f:
        json.dump(res, f, indent=1, sort_keys=True)
    print(json.dumps({k: v for k, v in res.items() if k != "threads"}, sort_keys=True))


if __name__ == "__main__":
    main()
