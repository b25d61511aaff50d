#!/bin/bash
# The same-run benchmark: our engine and ONScripter (Debian's package) on the same scene,
# headless under Xvfb, measured the same way. Prints one line per figure and engine, then
# our figures against ONScripter's as ratios with their goals; writes
# WORK/results/{summary.txt,table.md,raw/*} and the screenshots taken 1 s into line 10's
# hold (WORK/<engine>-mid.png).
#
#   bash tools/bench/peers/run-peers.sh            # 3 runs of each engine, alternating
#   RUNS=1 bash tools/bench/peers/run-peers.sh
#   BUILD=build ENGINES="tsuzuri onscripter renpy" WORK=/tmp/peers bash tools/bench/peers/run-peers.sh
#
# Our side: the program and build/bench/ (bench.adf with the scene of
# demo/scripts/bench01.zasm, bgm01.ogg) from the build folder BUILD (built here when
# missing or out of date), copied into a game folder with the benchmark's own system
# script (tools/bench/bench-sys.zasm, assembled into "BaseSys.bin" and packed beside them).
# The peers' scene is written by tools/build_games.py from lines.txt, as our scene's lines.
#
# Each run: timeout 120 setpriv (nobody) env -i ... xvfb-run tools/measure.py; then an exit
# run of each engine, which gets SIGTERM 1 s after line 2 is typed. Needs root only to
# apt-get missing packages and to chown the work folder to 'nobody'.
set -euo pipefail
PEERS=$(cd "$(dirname "$0")" && pwd)
PROJECT=$(cd "$PEERS/../../.." && pwd)
RUNS=${RUNS:-3}
ENGINES=${ENGINES:-"onscripter tsuzuri"}
BUILD_DIR=$(cd "$PROJECT" && mkdir -p "${BUILD:-build}" && cd "${BUILD:-build}" && pwd)
WORK=${WORK:-$BUILD_DIR/bench-peers}
BUILD=$WORK/build
RES=$WORK/results
PY=/usr/bin/python3
NOBODY=65534
XVFB_ARGS="-screen 0 1024x768x24"

# ---------------------------------------------------------------- packages
need="onscripter xvfb xauth xdotool x11-utils imagemagick vorbis-tools sox fonts-ipafont-gothic time mesa-utils"
case " $ENGINES " in *" renpy"*) need="$need renpy" ;; esac
missing=""
for p in $need; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$missing" ]; then
    echo "installing:$missing" >&2
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# ---------------------------------------------------------------- our program and scene
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$PROJECT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j6 --target tsuzuri tsuzuri-tool demo_data >/dev/null

# ---------------------------------------------------------------- assets + games
rm -rf "$BUILD" "$WORK/.home"
mkdir -p "$BUILD/assets" "$RES/raw" "$WORK/.home"
A=$BUILD/assets
# 640x480 background: sky gradient over a ground gradient
convert -size 640x480 gradient:'#5b8fd6'-'#f3d9b1' \
    \( -size 640x160 gradient:'#6f9c5a'-'#3d6b3a' \) -geometry +0+320 -composite \
    -depth 8 PNG24:"$A/bg.png"
# 200x400 character: radial gradient cut to an ellipse by its alpha channel
convert -size 200x400 radial-gradient:'#ffe0d8'-'#b03050' \
    \( -size 200x400 xc:black -fill white -draw 'ellipse 100,200 96,196 0,360' \) \
    -alpha off -compose CopyOpacity -composite -depth 8 PNG32:"$A/chara.png"
# 10 s C-major chord (262/330/392 Hz: whole cycles in 10 s, so it loops without a click)
sox -q -n -r 44100 -c 3 -b 16 "$A/chord3.wav" synth 10 sine 262 sine 330 sine 392
sox -q "$A/chord3.wav" -c 2 "$A/chord.wav" remix 1,2,3 1,2,3 gain -n -6
oggenc -Q -q 4 -o "$A/bgm.ogg" "$A/chord.wav"
rm -f "$A/chord3.wav" "$A/chord.wav"
$PY "$PEERS/tools/build_games.py" "$BUILD" >/dev/null

# Our game folder: the program, the scene's archive and music, and the system script.
OURS=$BUILD/tsuzuri
mkdir -p "$OURS" "$BUILD/tsuzuri-stage"
cp "$BUILD_DIR/demo/tsuzuri" "$BUILD_DIR/bench/bench.adf" "$BUILD_DIR/bench/bgm01.ogg" "$OURS/"
"$BUILD_DIR/tools/tsuzuri-tool" asm "$PROJECT/tools/bench/bench-sys.zasm" "$BUILD/tsuzuri-stage/BaseSys.bin"
"$BUILD_DIR/tools/tsuzuri-tool" pack "$OURS/benchsys.adf" -C "$BUILD/tsuzuri-stage" BaseSys.bin >/dev/null
# Our scene must type the runner's lines.
$PY - "$PROJECT/demo/scripts/bench01.zasm" "$PEERS/lines.txt" <<'PYEOF'
import re, sys
ours = re.findall(r'^\s*line "([^"]*)"', open(sys.argv[1], encoding="utf-8").read(), re.M)
theirs = open(sys.argv[2], encoding="utf-8").read().splitlines()
if ours != theirs:
    sys.exit("demo/scripts/bench01.zasm does not type the lines of lines.txt")
PYEOF

rm -f "$RES"/raw/*
chown -R $NOBODY:$NOBODY "$BUILD" "$RES/raw" "$WORK/.home"

# run a command as nobody, with a clean environment and HOME inside the work folder
AS_NOBODY=(setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups
    env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games LANG=C.UTF-8
    HOME="$WORK/.home" XDG_CACHE_HOME="$WORK/.home/.cache"
    XDG_CONFIG_HOME="$WORK/.home/.config" XDG_DATA_HOME="$WORK/.home/.local/share"
    SDL_AUDIODRIVER=dummy)

# ---------------------------------------------------------------- machine
{
    echo "cores: $(nproc)"
    echo "cpu: $(lscpu | sed -n 's/^Model name: *//p')"
    echo "mem: $(free -g | awk '/Mem:/{print $2" GiB"}')"
    echo "kernel: $(uname -r)"
    echo "os: $(. /etc/os-release; echo "$PRETTY_NAME")"
    echo "tsuzuri: $(git -C "$PROJECT" rev-parse --short HEAD 2>/dev/null || echo -)"
    for p in onscripter renpy libsdl1.2debian libsdl2-2.0-0 libgl1-mesa-dri xvfb; do
        echo "pkg: $p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo -)"
    done
    timeout 60 xvfb-run -a -s "$XVFB_ARGS" glxinfo -B 2>/dev/null \
        | sed -n 's/^OpenGL renderer string: /gl renderer: /p; s/^OpenGL version string: /gl version: /p'
} > "$RES/machine.txt"
cat "$RES/machine.txt"

case " $ENGINES " in *" renpy"*)
    timeout 120 "${AS_NOBODY[@]}" xvfb-run -a -s "$XVFB_ARGS" /usr/games/renpy "$BUILD/renpy" compile \
        > "$RES/raw/renpy-compile.log" 2>&1 || echo "renpy compile step failed (see results/raw/renpy-compile.log)" >&2
esac

# ---------------------------------------------------------------- runs
measure() {  # engine run kind(full|exit)
    local engine=$1 run=$2 kind=$3 extra=() dir title
    case $engine in
        tsuzuri) dir=$BUILD/tsuzuri; title="ラヌクモ体験版 Ver.C" ;;
        onscripter) dir=$BUILD/ons; title=bench-ons ;;
        renpy) dir=$BUILD/renpy; title=bench-renpy ;;
        *) echo "unknown engine $engine" >&2; exit 2 ;;
    esac
    [ "$kind" = exit ] && extra=(EXIT_AFTER="L2 done")
    local tag=$engine-$([ "$kind" = exit ] && echo exit || echo run)$run attempt
    # xvfb-run -a can lose the race for a display number to another X server of this
    # machine; a run whose window never mapped is run again (at most twice).
    for attempt in 1 2 3; do
        echo "run $run $engine ($kind) ..." >&2
        timeout --kill-after=10 120 "${AS_NOBODY[@]}" "${extra[@]}" xvfb-run -a -s "$XVFB_ARGS" \
            $PY "$PEERS/tools/measure.py" "$engine" "$dir" "$title" "$RES/raw" "$run" \
            "$RES/raw/$engine-run$run.png" > "$RES/raw/$engine-$kind$run.summary" 2>&1 \
            || echo "  run $run $engine ($kind): exit $? (see $RES/raw/$tag.*)" >&2
        # a fresh game folder state for the next run (our settings file)
        rm -f "$BUILD/tsuzuri/cfg.cfg"
        $PY -c 'import json, sys; sys.exit(0 if json.load(open(sys.argv[1])).get("start_window_mapped_s") else 1)' \
            "$RES/raw/$tag.json" 2>/dev/null && break
        echo "  run $run $engine ($kind): no window, again" >&2
    done
}
for run in $(seq 1 "$RUNS"); do
    for engine in $ENGINES; do measure "$engine" "$run" full; done
    for engine in $ENGINES; do measure "$engine" "$run" exit; done
done

for engine in $ENGINES; do
    [ -f "$RES/raw/$engine-run1.png" ] && cp "$RES/raw/$engine-run1.png" "$WORK/$engine-mid.png"
done
$PY "$PEERS/tools/summarize.py" "$RES/raw" "$RES/table.md" | tee "$RES/summary.txt"
echo "table: $RES/table.md; screenshots: $WORK/*-mid.png" >&2
