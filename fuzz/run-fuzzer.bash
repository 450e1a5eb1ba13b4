# What the fuzz scripts share: their arguments, building their targets and running one. Sourced
# by the scripts.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

# Takes the script's arguments: seconds (its one argument), build (BUILD, by default the folder
# named under the project's root) and jobs (JOBS, by default 1).
#   fuzz_script_arguments DEFAULT-BUILD-FOLDER "$@"
fuzz_script_arguments() {
    seconds=${2:?usage: $0 SECONDS}
    build=${BUILD:-$root/$1}
    jobs=${JOBS:-1}
}

# Builds the targets named into BUILD with clang, from the project's own libraries (VISTOLO_FUZZ),
# installing first what the build and libFuzzer need.
build_fuzz_targets() {
    "$root/scripts/setup"
    "$root/scripts/install-packages" clang libclang-rt-14-dev
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DVISTOLO_FUZZ=ON -DBUILD_TESTING=OFF -DVISTOLO_BENCHMARKS=OFF >/dev/null
    mkdir -p "$build/corpus" "$build/seeds" "$build/artifacts"
    if ! cmake --build "$build" -j"${BUILD_JOBS:-$(nproc)}" --target "$@" >"$build/build.log" 2>&1
    then
        grep -E -B2 -A8 'error|undefined' "$build/build.log" >&2 || tail -40 "$build/build.log" >&2
        echo "the fuzz targets do not build: $build/build.log" >&2
        return 1
    fi
}

# Runs a libFuzzer target of ours for the seconds given, with the sanitizers' options of the
# project, from BUILD/corpus and BUILD/seeds, leaving what it finds in BUILD/artifacts. An input
# taking longer than TIMEOUT seconds is a finding: the inputs may be long enough (MAX-INPUT-LENGTH
# bytes) for a walk that costs more than its bytes to show.
#   run_fuzzer BINARY RSS-LIMIT-MB MAX-INPUT-LENGTH TIMEOUT
run_fuzzer() {
    export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$build/runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    local args=(-max_total_time="$seconds" -timeout="$4" -rss_limit_mb="$2" -max_len="$3"
                -artifact_prefix="$build/artifacts/" -print_final_stats=1)
    if [ "$jobs" -gt 1 ]; then
        args+=(-jobs="$jobs" -workers="$jobs")
    fi
    cd "$build"
    "$1" "${args[@]}" "$build/corpus" "$build/seeds"
}
