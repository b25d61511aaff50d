#!/usr/bin/env python3
"""Frame-cost benchmark: runs the real program under Xvfb on a small scene and reads /proc.

    python3 tools/bench/frame_cost.py [--build build] [--seconds 10] [--env NAME=VALUE ...]

The scene (idle-scene.zasm) shows a 640 x 480 background. Two runs: in the first the whole
picture changes every frame (a stand-in for a line typing, and a far worse one: it redraws
the whole screen), in the second it stays still. Reported: cores busy by the
program and by the X server in both phases, threads, peak RSS (VmHWM) and its largest
mappings, time from the start to the window being mapped and drawn, and the exit time after
SIGTERM (until the window is gone and until the process is gone).
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return line.split()[1]
    return None


def largest_mappings(pid, count=6):
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if "-" in parts[0] and len(parts) >= 5 and not parts[0].endswith(":"):
                name = os.path.basename(parts[5]) if len(parts) > 5 else "[anon]"
            elif parts[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(parts[1])
    return sorted(sizes.items(), key=lambda kv: -kv[1])[:count]


def window_mapped(display, title):
    """True while a viewable top-level window with the title exists (xwininfo)."""
    if not shutil.which("xwininfo"):
        return None
    out = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if title in line and "640x480" in line:
            wid = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", wid, "-display", display], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                return True
    return False


def measure(pids, seconds):
    before = [cpu_seconds(p) for p in pids]
    t0 = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return [(cpu_seconds(p) - b) / elapsed for p, b in zip(pids, before)]


def run(args, build, phase):
    """One run of the program: phase "typing" changes the picture for the whole run, "idle"
    shows the still picture from the start. Returns the figures."""
    tool = os.path.join(build, "tools", "tsuzuri-tool")
    program = os.path.join(build, "demo", "tsuzuri")
    picture = os.path.join(build, "demo-data", "bench-gen", "bg_room.png")
    for path in (tool, program, picture):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build the project first")
    settle = 2.0  # start-up and the first frames, not measured
    typing_frames = 1 << 30 if phase == "typing" else 0
    work = tempfile.mkdtemp(prefix="tsuzuri-bench-")
    xvfb = game_proc = None
    try:
        with open(os.path.join(HERE, "idle-scene.zasm")) as f:
            source = f.read().replace("TYPE_FRAMES", str(typing_frames))
        with open(os.path.join(work, "scene.zasm"), "w") as f:
            f.write(source)
        stage = os.path.join(work, "stage")
        os.mkdir(stage)
        subprocess.run([tool, "asm", os.path.join(work, "scene.zasm"), os.path.join(stage, "BaseSys.bin")], check=True)
        shutil.copy(picture, stage)
        game = os.path.join(work, "game")
        os.mkdir(game)
        shutil.copy(program, game)
        subprocess.run([tool, "pack", os.path.join(game, "bench.adf"), "-C", stage, "BaseSys.bin", "bg_room.png"],
                       check=True, stdout=subprocess.DEVNULL)

        display = f":{100 + os.getpid() % 400}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", TSUZURI_FRAME_STATS="1")
        env.pop("SDL_VIDEODRIVER", None)
        for item in args.env:
            k, _, v = item.partition("=")
            env[k] = v
        start = time.monotonic()
        errors = open(os.path.join(work, "stderr.txt"), "w+")
        game_proc = subprocess.Popen([os.path.join(game, "tsuzuri")], cwd=game, env=env,
                                     stdout=subprocess.DEVNULL, stderr=errors)
        shown = None
        while time.monotonic() - start < 10 and game_proc.poll() is None:
            if window_mapped(display, "Ver.C"):
                shown = time.monotonic() - start
                break
            time.sleep(0.01)
        time.sleep(settle)
        measured_from = time.monotonic()
        cores = measure([game_proc.pid, xvfb.pid], args.seconds)
        measured_for = time.monotonic() - measured_from
        figures = {
            "cores": cores,
            "threads": status(game_proc.pid, "Threads"),
            "hwm": int(status(game_proc.pid, "VmHWM")) / 1024,
            "maps": largest_mappings(game_proc.pid),
            "shown": shown,
        }
        t0 = time.monotonic()
        game_proc.send_signal(signal.SIGTERM)
        gone_window = None
        while game_proc.poll() is None and time.monotonic() - t0 < 10:
            if gone_window is None and window_mapped(display, "Ver.C") is False:
                gone_window = time.monotonic() - t0
            time.sleep(0.005)
        figures["exit"] = time.monotonic() - t0
        figures["gone"] = gone_window if gone_window is not None else figures["exit"]
        # Frames over the whole run (start-up included), as the program counted them.
        errors.seek(0)
        figures["frames"] = "?"
        for line in errors.read().splitlines():
            if line.startswith("frames presented"):
                parts = line.split()
                presented, skipped = int(parts[2]), int(parts[4])
                run_for = t0 - start
                figures["frames"] = (f"{presented / run_for:.1f} presented/s, "
                                     f"{(presented + skipped) / run_for:.1f} frames/s")
        return figures
    finally:
        for proc in (game_proc, xvfb):
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--env", action="append", default=[])
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    typing = run(args, build, "typing")
    idle = run(args, build, "idle")
    print(f"env                      {' '.join(args.env) or '(default)'}")
    for name, f in (("typing", typing), ("idle", idle)):
        c = f["cores"]
        print(f"{name:7} cores program    {c[0]:.3f}   X server {c[1]:.3f}   threads {f['threads']}   "
              f"peak RSS {f['hwm']:.1f} MiB   {f['frames']}")
    print("largest mappings (RSS)   " + ", ".join(f"{n} {kb / 1024:.1f}" for n, kb in idle["maps"]))
    shown = idle["shown"]
    print(f"start to window shown    {shown:.3f} s" if shown is not None else "start to window shown    (unknown)")
    print(f"SIGTERM to window gone   {idle['gone']:.3f} s")
    print(f"SIGTERM to exit          {idle['exit']:.3f} s")


if __name__ == "__main__":
    main()
