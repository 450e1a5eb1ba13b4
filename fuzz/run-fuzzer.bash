# Runs a libFuzzer target of ours for the seconds given, with the sanitizers' options of the
# project, from BUILD/corpus and BUILD/seeds, leaving what it finds in BUILD/artifacts. Sourced by
# the fuzz scripts, which set seconds, here, build and jobs first.
#   run_fuzzer BINARY RSS-LIMIT-MB MAX-INPUT-LENGTH
run_fuzzer() {
    export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$build/runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb="$2" -max_len="$3"
                -artifact_prefix="$build/artifacts/" -print_final_stats=1)
    if [ "$jobs" -gt 1 ]; then
        args+=(-jobs="$jobs" -workers="$jobs")
    fi
    cd "$build"
    "$1" "${args[@]}" "$build/corpus" "$build/seeds"
}
