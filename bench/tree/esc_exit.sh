#!/usr/bin/env bash
# How soon Esc ends the program while a drive's reads are stuck: the real program under a
# private Xvfb, its drive C: on the FUSE passthrough of share.sh (bench/tree/slowfs.c) at 5 s a
# call and at a call that never comes back; Esc is pressed through the X server while the start
# waits for the drive, and the time from the key to the window's going (xwininfo), to the end of
# the process started (its parent's wait) and to the end of the program's own process, its child
# (platform/core/supervisor.h), are printed. A thread inside a FUSE request that the daemon is
# serving cannot be killed until the daemon answers (the kernel waits it out), so the program's
# own process ends after the stuck call however it ends, and at a call that never comes back
# only when the mount is aborted; the process started ends on the code the program hands it.
# Needs root (FUSE mounts). Usage: bench/tree/esc_exit.sh [BUILD-FOLDER] [WORK-FOLDER] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=${2:-/tmp/vistolo-esc-exit}
runs=${3:-3}

"$here/../../scripts/install-packages" fuse3 libfuse3-dev pkg-config gcc xvfb xdotool x11-utils
for target in vistolo share_bench; do cmake --build "$build" --target "$target" -j4 >/dev/null; done
program=$build/vistolo
mkdir -p "$work/source" "$work/mount"
gcc -O2 -Wall -o "$work/slowfs" "$here/slowfs.c" $(pkg-config --cflags --libs fuse3)
"$build/bench/tree/share_bench" --make "$work/source"

. "$here/../../tests/e2e/xvfb.bash"
fuse_pid=
pid=
# Whether the mount is there, asked of the kernel's table: a status of a mount that never answers
# would never return.
mounted() { grep -q " $work/mount fuse" /proc/mounts; }
unmount() {
    if mounted; then umount -l "$work/mount" || true; fi
    [ -z "$fuse_pid" ] || kill -9 "$fuse_pid" 2>/dev/null || true
    [ -z "$fuse_pid" ] || wait "$fuse_pid" 2>/dev/null || true
    fuse_pid=
}
finish() {
    [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
    unmount
    stop_xvfb
}
trap finish EXIT
start_xvfb

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_us() { date +%s%6N; }

# One run: starts the program on the mount, waits for its window and a moment more (the start
# then waits for the drive), clicks in it, presses Esc and prints the milliseconds until the
# window went, until the process started ended and until the program's own process did ("-"
# when it had not after 10 s).
esc_run() {
    local id t0 t1 t2='' t3='' own
    VISTOLO_DRIVES="C=$work/mount/drive" QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
    pid=$!
    own=$(program_process "$pid")
    id=$(wait_window "Vistolo")
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + 40)) $((Y + 300)) click 1
    sleep 0.3
    t0=$(now_us)
    xdotool key Escape
    while xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; do sleep 0.002; done
    t1=$(now_us)
    for _ in $(seq 1 2000); do
        [ -n "$t2" ] || kill -0 "$pid" 2>/dev/null || t2=$(now_us)
        [ -n "$t3" ] || runs_on "$own" || t3=$(now_us)
        [ -z "$t2" ] || [ -z "$t3" ] || break
        sleep 0.005
    done
    echo "$(((t1 - t0) / 1000)) $(since "$t0" "$t2") $(since "$t0" "$t3")"
}
# Milliseconds from $1 to $2, or "-" without $2.
since() { if [ -n "$2" ]; then echo $((($2 - $1) / 1000)); else echo -; fi; }
# Whether a thread of process $1 has not ended: a zombie leader waits for a reaper, and the
# remnant of a program whose thread is stuck in the kernel is its stuck thread.
runs_on() {
    local task state
    for task in /proc/"$1"/task/*; do
        state=$(awk '/^State:/ {print $2}' "$task/status" 2>/dev/null)
        [ -z "$state" ] || [ "$state" = Z ] || return 0
    done
    return 1
}

declare -A took
for delay in 5000 never; do
    ms=$delay
    [ "$delay" != never ] || ms=2000000000
    "$work/slowfs" "$work/source" "$work/mount" "$ms" /dev/null -f -o ro,max_threads=128 \
        2>/dev/null &
    fuse_pid=$!
    for _ in $(seq 1 100); do mounted && break; sleep 0.05; done
    gone=()
    ended=()
    own=()
    for _ in $(seq 1 "$runs"); do
        read -r g e o <<<"$(esc_run)"
        gone+=("$g")
        ended+=("$e")
        own+=("$o")
        # A process stuck in the kernel ends when the mount is aborted.
        [ "$o" != - ] || unmount
        pid=
        mounted || {
            "$work/slowfs" "$work/source" "$work/mount" "$ms" /dev/null -f -o ro,max_threads=128 \
                2>/dev/null &
            fuse_pid=$!
            for _ in $(seq 1 100); do mounted && break; sleep 0.05; done
        }
    done
    took[$delay]="window gone $(printf '%s\n' "${gone[@]}" | median) ms (each: ${gone[*]}), the process started ended: ${ended[*]} ms, the program's own process: ${own[*]} ms"
    unmount
done
echo "Esc during the start, its drive's reads stuck; from the key, median of $runs:"
echo "  5 s a call:          ${took[5000]}"
echo "  a call that never comes back: ${took[never]}"
echo "target: within 100 ms (\"-\": the process still in the kernel's wait for the stuck call after 10 s)"
