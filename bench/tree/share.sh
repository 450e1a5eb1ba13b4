#!/usr/bin/env bash
# The folder tree and the sheet on a slow file system, as on a share over the network: a FUSE
# passthrough (bench/tree/slowfs.c, over Debian's libfuse3) that makes every metadata call and
# every open wait 0, 2 and 10 ms, over a fixture of 200 folders (each with one of its own) and a
# folder of 300 photos. Prints side by side: the drive click's tree filled, the longest the window
# did not answer, the first screen of the photos, and the file-system calls of the GUI thread
# during the clicks (counted by the file system, which notes the thread of every call).
# Needs root (FUSE mounts). Usage: bench/tree/share.sh [BUILD-FOLDER] [WORK-FOLDER] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=${2:-/tmp/vistolo-share-bench}
runs=${3:-3}
delays=(0 2 10)

"$here/../../scripts/install-packages" fuse3 libfuse3-dev pkg-config gcc
bench="$build/bench/tree/share_bench"
[ -x "$bench" ] || cmake --build "$build" --target share_bench -j6 >/dev/null
mkdir -p "$work/source" "$work/mount"
gcc -O2 -Wall -o "$work/slowfs" "$here/slowfs.c" $(pkg-config --cflags --libs fuse3)
"$bench" --make "$work/source"

# The window is drawn on a screen of its own: a private X server.
"$here/../../scripts/install-packages" xvfb x11-utils
. "$here/../../tests/e2e/xvfb.bash"
fuse_pid=
unmount() {
    if mountpoint -q "$work/mount"; then umount "$work/mount" || umount -l "$work/mount"; fi
    if [ -n "$fuse_pid" ]; then wait "$fuse_pid" 2>/dev/null || true; fi
    fuse_pid=
}
finish() {
    unmount
    stop_xvfb
}
trap finish EXIT
start_xvfb

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() { sed -n "s/.* $1=\([0-9.-]*\).*/\1/p; s/^$1=\([0-9.-]*\).*/\1/p"; }

declare -A start drive gap screen gui all added
for d in "${delays[@]}"; do
    "$work/slowfs" "$work/source" "$work/mount" "$d" "$work/calls.log" -f \
        -o ro,max_threads=128 2>/dev/null &
    fuse_pid=$!
    for _ in $(seq 1 100); do mountpoint -q "$work/mount" && break; sleep 0.05; done
    out=""
    for _ in $(seq 1 "$runs"); do
        out+=$(QT_QPA_PLATFORM=xcb "$bench" --run "$work/mount" "$work/calls.log" 2>/dev/null)$'\n'
    done
    start[$d]=$(field start <<<"$out" | median)
    drive[$d]=$(field drive <<<"$out" | median)
    gap[$d]=$(field gap <<<"$out" | median)
    screen[$d]=$(field screen <<<"$out" | median)
    gui[$d]=$(field gui_drive <<<"$out" | sort -n | tail -1)+$(field gui_photos <<<"$out" | sort -n | tail -1)
    all[$d]=$(field all_drive <<<"$out" | median)
    added[$d]=$(field added <<<"$out" | head -1)
    unmount
done

echo "cores: $(nproc); median of $runs runs; drive A: 200 folders, C: 300 photos"
# row LABEL ARRAY: one line of the table, the array's value for each delay.
row() {
    local -n values=$2
    printf '%-52s' "$1"
    for d in "${delays[@]}"; do printf '%12s' "${values[$d]}"; done
    echo
}
declare -A heading
for d in "${delays[@]}"; do heading[$d]="$d ms"; done
row "delay per file-system call" heading
row "start: window and tree (C: and its folders), ms" start
row "drive click: tree filled (${added[0]} nodes), ms" drive
row "longest the window did not answer, ms" gap
row "photos click: first screen shown, ms" screen
row "file-system calls in the drive click, all threads" all
row "... of them on the GUI thread (drive + photos)" gui
echo "targets at 10 ms: tree filled within 1500 ms, answering within 50 ms, no GUI-thread call"
