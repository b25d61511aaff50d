#!/usr/bin/env bash
# Sets up, builds and runs Tsuzuri.
#   ./build.sh test [--sanitize]   build everything and run every test headless
#   ./build.sh test --tsan         the threaded tests (sound and platform) under ThreadSanitizer
#   ./build.sh run                 build the program, the tool and the demo (nothing else) and
#                                  start the program in build/demo/
#   ./build.sh build               only build (everything)
#   ./build.sh fuzz [TARGET] [SECONDS]
#                                  build the fuzz targets in build-fuzz/ and run TARGET (default:
#                                  every target in turn) for SECONDS each (default 60); fails on
#                                  any finding, which is kept in build-fuzz/findings/
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)

# Installs what the lists name: deps/debian-packages.txt (building and running), and with
# "test" also deps/debian-packages-test.txt (the tests, the benchmarks and the fuzzing).
install_packages() {
    local lists=("$top/deps/debian-packages.txt") missing=() pkg status
    [ "${1:-}" = test ] && lists+=("$top/deps/debian-packages-test.txt")
    while read -r pkg; do
        pkg=${pkg%%#*}
        pkg=$(echo "$pkg" | tr -d '[:space:]')
        [ -z "$pkg" ] && continue
        # A removed package can leave its configuration behind, and dpkg -s still knows it.
        status=$(dpkg -s "$pkg" 2>/dev/null || true)
        [[ $status == *"Status: install ok installed"* ]] || missing+=("$pkg")
    done < <(cat "${lists[@]}")
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

configure_and_build() {
    local dir=$1; shift
    cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)" ${targets:+--target $targets}
}

cmd=${1:-build}
shift || true
case "$cmd" in
    test)
        install_packages test
        dir=build
        args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSUZURI_TESTS=ON)
        export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
        if [ "${1:-}" = "--tsan" ]; then
            # Only the programs whose tests run threads: the stream worker and the mixer.
            dir=build-tsan
            cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTSUZURI_TSAN=ON -DTSUZURI_TESTS=ON >/dev/null
            cmake --build "$dir" --parallel "$(nproc)" --target tests_sound tests_platform
            export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$top/deps/tsan.supp}
            # The software GL driver draws on the calling thread: its own threads are not
            # instrumented, and the engine's threads are what these runs are for.
            export LP_NUM_THREADS=0
            "$dir/tests/tests_sound" --gtest_brief=1
            "$dir/tests/tests_platform" --gtest_brief=1
            exit 0
        fi
        if [ "${1:-}" = "--sanitize" ]; then
            dir=build-sanitize
            args=(-DCMAKE_BUILD_TYPE=Debug -DTSUZURI_SANITIZE=ON -DTSUZURI_TESTS=ON)
        fi
        configure_and_build "$dir" "${args[@]}"
        export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
        export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
        export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/deps/lsan.supp:print_suppressions=0}
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300
        ;;
    run)
        # A player needs the program, the tool and the demo's data; the tests stay unbuilt
        # (a later "test" in the same folder turns them on again).
        install_packages
        targets="tsuzuri tsuzuri-tool demo_data" configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTSUZURI_TESTS=OFF
        cd build/demo
        exec ./tsuzuri "$@"
        ;;
    build)
        install_packages test
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSUZURI_TESTS=ON
        ;;
    fuzz)
        install_packages test
        dir=build-fuzz
        CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTSUZURI_FUZZ=ON >/dev/null
        cmake --build "$dir" --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}"
        targets=${1:-all}
        seconds=${2:-60}
        mkdir -p "$dir/corpus" "$dir/findings"
        export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
        export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
        failed=()
        while read -r name dict; do
            [ "$targets" = all ] || [ "$targets" = "$name" ] || continue
            corpus="$dir/corpus/$name"
            mkdir -p "$corpus"
            args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2048
                  -print_final_stats=1 -artifact_prefix="$dir/findings/$name-")
            [ -n "$dict" ] && args+=(-dict="$dict")
            echo "fuzz $name for ${seconds}s"
            if ! "$dir/fuzz/fuzz_$name" "${args[@]}" "$corpus" "$dir/fuzz/seeds/$name" \
                    >"$dir/findings/$name.log" 2>&1; then
                tail -n 40 "$dir/findings/$name.log"
                failed+=("$name")
            fi
            grep -E '^(Done|stat::number_of_executed_units)' "$dir/findings/$name.log" || true
        done < "$dir/fuzz/targets.txt"
        if [ "$targets" != all ] && ! grep -q "^$targets\b" "$dir/fuzz/targets.txt"; then
            echo "no fuzz target $targets" >&2
            exit 2
        fi
        if [ ${#failed[@]} -ne 0 ]; then
            echo "fuzz findings in: ${failed[*]} (inputs in $dir/findings/)" >&2
            exit 1
        fi
        ;;
    *)
        echo "usage: $0 test [--sanitize | --tsan] | run | build | fuzz [TARGET] [SECONDS]" >&2
        exit 2
        ;;
esac
