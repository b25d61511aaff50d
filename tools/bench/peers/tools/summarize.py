#!/usr/bin/python3
"""Medians over the runs in RAWDIR/*.json; one line per figure and engine, then the figures
of our engine against ONScripter's from the same run as ratios with their goals, and a
markdown table.

usage: summarize.py RAWDIR TABLE.md [OURS [PEER]]
"""
import glob, json, os, statistics, sys

raw, table_path = sys.argv[1], sys.argv[2]
OURS = sys.argv[3] if len(sys.argv) > 3 else "tsuzuri"
PEER = sys.argv[4] if len(sys.argv) > 4 else "onscripter"
runs, exits = {}, {}
for p in sorted(glob.glob(os.path.join(raw, "*.json"))):
    r = json.load(open(p))
    (exits if r.get("kind") == "exit" else runs).setdefault(r["engine"], []).append(r)


def both(key_a, key_b):
    return lambda r: (r[key_a] + r[key_b]) if r.get(key_a) is not None and r.get(key_b) is not None else None


def frames(key):
    return lambda r: r[key] / 0.3072 if r.get(key) is not None else None


def per_present(over_idle):
    """Engine + Xvfb CPU-ms per present (damage rectangle) while typing; over_idle: less
    what the same time would cost idle, so the cost that the presents and the typing add."""
    keys = ["typing_cpu_per_s", "typing_xserver_cpu_per_s", "typing_damage_rects_per_s"]
    if over_idle:
        keys += ["idle_cpu_per_s", "idle_xserver_cpu_per_s"]

    def f(r):
        if any(r.get(k) is None for k in keys) or not r["typing_damage_rects_per_s"]:
            return None
        cpu = r["typing_cpu_per_s"] + r["typing_xserver_cpu_per_s"]
        if over_idle:
            cpu -= r["idle_cpu_per_s"] + r["idle_xserver_cpu_per_s"]
        return cpu / r["typing_damage_rects_per_s"] * 1000.0
    return f


# key (or function of a run), label, unit, format, from exit runs
FIGS = [
    ("start_window_mapped_s", "start-up to window mapped", "s", "%.3f", False),
    ("start_first_present_s", "start-up to first presented frame (first damage)", "s", "%.3f", False),
    ("start_first_frame_s", "start-up to first non-blank frame", "s", "%.3f", False),
    ("start_first_line_s", "start-up to first line starts typing", "s", "%.3f", False),
    ("typing_cpu_per_s", "CPU while a line types (lines 2-20)", "cores", "%.3f", False),
    ("typing_xserver_cpu_per_s", "Xvfb CPU while typing", "cores", "%.3f", False),
    (both("typing_cpu_per_s", "typing_xserver_cpu_per_s"), "engine + Xvfb while typing", "cores", "%.3f", False),
    ("hold_cpu_per_s", "CPU during the 1.5 s holds on finished lines", "cores", "%.3f", False),
    ("idle_cpu_per_s", "CPU idle on a finished line (7.5 s of the 10 s hold)", "cores", "%.4f", False),
    ("idle_xserver_cpu_per_s", "Xvfb CPU while idle", "cores", "%.4f", False),
    (both("idle_cpu_per_s", "idle_xserver_cpu_per_s"), "engine + Xvfb idle", "cores", "%.4f", False),
    ("typing_damage_rects_per_s", "presents (damage rectangles) per s while typing", "1/s", "%.1f", False),
    (per_present(False), "engine + Xvfb CPU per present while typing", "CPU-ms", "%.2f", False),
    (per_present(True), "engine + Xvfb CPU per present over the idle loop's", "CPU-ms", "%.2f", False),
    (frames("typing_damage_mpx_per_s"), "pixels drawn while typing, in full frames per s", "1/s", "%.2f", False),
    ("idle_damage_rects_per_s", "presents (damage rectangles) per s while idle", "1/s", "%.1f", False),
    (frames("idle_damage_mpx_per_s"), "pixels drawn while idle, in full frames per s", "1/s", "%.2f", False),
    ("peak_rss_mb", "peak RSS", "MiB", "%.1f", False),
    ("gl_driver_rss_mb", "RSS of the GL driver's files while idle", "MiB", "%.1f", False),
    ("non_driver_peak_rss_mb", "peak RSS less the GL driver's files", "MiB", "%.1f", False),
    ("threads_max", "threads (most at once)", "", "%d", False),
    ("exit_window_gone_s", "SIGTERM to window gone", "s", "%.3f", True),
    ("exit_process_s", "SIGTERM to process gone", "s", "%.3f", True),
    ("total_cpu_s", "total CPU, whole run (user+sys)", "CPU-s", "%.2f", False),
    ("wall_s", "wall time, whole run", "s", "%.2f", False),
    ("mean_typing_s", "mean typing time of a 30-char line", "s", "%.3f", False),
    ("mean_hold_s", "mean hold after a finished line", "s", "%.3f", False),
    ("idle_hold_s", "long hold (line 10)", "s", "%.3f", False),
]

# label of the figure -> (goal as text, test of the ratio or of our value)
GOALS = {
    "engine + Xvfb idle": ("<= 0.5x", lambda ratio, ours: ratio <= 0.5),
    "engine + Xvfb while typing": ("<= 1.0x", lambda ratio, ours: ratio <= 1.0),
    "start-up to first presented frame (first damage)": ("<= 1.0x", lambda ratio, ours: ratio <= 1.0),
    "SIGTERM to window gone": ("<= 1.0x", lambda ratio, ours: ratio <= 1.0),
    "peak RSS": ("<= 1.0x", lambda ratio, ours: ratio <= 1.0),
    "peak RSS less the GL driver's files": ("<= 20 MiB", lambda ratio, ours: ours <= 20.0),
}


def value(r, key):
    return key(r) if callable(key) else r.get(key)


def med(vals):
    vals = [v for v in vals if v is not None]
    return statistics.median(vals) if vals else None


def fmt(f, v):
    return (f % v) if v is not None else "-"


engines = sorted(set(runs) | set(exits))
medians = {}
for e in engines:
    rs = runs.get(e, [])
    bad = [r["run"] for r in rs if r.get("timed_out") or r.get("lines_shown") != 20
           or r.get("exit_status") not in (0,)]
    if bad:
        print("%s WARNING runs %s did not finish cleanly (timeout, <20 lines or exit != 0)" % (e, bad))
    for key, label, unit, f, from_exit in FIGS:
        vals = [value(r, key) for r in (exits.get(e, []) if from_exit else rs)]
        m = med(vals)
        medians[(e, label)] = m
        print("%-10s %-52s median %s %s  (runs: %s)" % (e, label, fmt(f, m), unit,
                                                         " ".join(fmt(f, v) for v in vals)))
    groups = {}
    for r in rs:
        for g, d in r.get("threads", {}).items():
            groups.setdefault(g, []).append(d)
    for g, ds in sorted(groups.items()):
        tot = med([d["total_s"] for d in ds])
        ty = med([d["typing_cpu_per_s"] for d in ds])
        idl = med([d["idle_cpu_per_s"] for d in ds])
        if tot and tot >= 0.05:
            print("%-10s thread %-23s median total %.2f CPU-s, typing %.3f, idle %.4f cores" % (
                e, g, tot, ty or 0, idl or 0))
    if rs and rs[0].get("largest_mappings"):
        print("%-10s largest mappings while idle (run %d, MiB): %s" % (
            e, rs[0]["run"], ", ".join("%s %.1f" % (n, kb) for n, kb in rs[0]["largest_mappings"])))

rows = []
if OURS in engines and PEER in engines:
    print()
    print("%-52s %10s %10s %8s  %-10s %s" % ("figure (medians)", OURS, PEER, "ratio", "goal", ""))
    for key, label, unit, f, from_exit in FIGS:
        a, b = medians.get((OURS, label)), medians.get((PEER, label))
        ratio = (a / b) if a is not None and b else None
        goal, verdict = "", ""
        if label in GOALS and a is not None:
            goal, test = GOALS[label]
            if ratio is not None or "MiB" in goal:
                verdict = "met" if test(ratio if ratio is not None else 0.0, a) else "NOT met"
        rows.append((label, unit, fmt(f, a), fmt(f, b), ("%.2fx" % ratio) if ratio is not None else "-",
                     goal, verdict))
        print("%-52s %10s %10s %8s  %-10s %s" % (label + (" (%s)" % unit if unit else ""), fmt(f, a),
                                                 fmt(f, b), rows[-1][4], goal, verdict))

with open(table_path, "w") as out:
    if rows:
        out.write("| figure | unit | %s | %s | ratio | goal | |\n|---|---|---|---|---|---|---|\n" % (OURS, PEER))
        for row in rows:
            out.write("| " + " | ".join(row) + " |\n")
    else:
        out.write("| figure | unit | " + " | ".join(engines) + " |\n")
        out.write("|---|---|" + "---|" * len(engines) + "\n")
        for key, label, unit, f, from_exit in FIGS:
            out.write("| %s | %s | %s |\n" % (label, unit, " | ".join(fmt(f, medians.get((e, label)))
                                                                      for e in engines)))
    out.write("\nMedians of %s.\n" % ", ".join("%d full and %d exit runs of %s" % (
        len(runs.get(e, [])), len(exits.get(e, [])), e) for e in engines))
