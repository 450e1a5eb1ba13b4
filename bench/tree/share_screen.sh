#!/usr/bin/env bash
# The share benchmark as the user sees it: the real program under a private Xvfb of 1920 x 1080
# on the FUSE passthrough of share.sh (bench/tree/slowfs.c) at 10 ms a call, its drive A the 200
# folders of share_bench's fixture, which the start does not load. A key press selects A in the
# tree (a click: its two levels are loaded) and "+" is pressed every 20 ms after it, which opens
# A as soon as it has a folder; the time to the tree filled is the last change of the tree's part
# of the screen (screen_settles). Also prints, from the file system's log of calls, the calls in
# flight over time after the key (the most at once in each 100 ms), and the longest the window
# did not answer during a start whose drive C: is those 200 folders (their two levels are read
# at the start): the longest round trip of e2e_ping, asked one after the other for 3 s from the
# window's mapping.
# Before measuring, one pass of 64 reads side by side makes the FUSE daemon start its threads:
# a freshly mounted daemon of libfuse serves some 12 calls at a time until it has made them,
# whatever the program asks (a plain Python script of 64 threads meets the same), which no real
# share does. Needs root (FUSE mounts).
# Usage: bench/tree/share_screen.sh [BUILD-FOLDER] [WORK-FOLDER] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=${2:-/tmp/vistolo-share-screen}
runs=${3:-3}
delay=10

"$here/../../scripts/install-packages" fuse3 libfuse3-dev pkg-config gcc xvfb xdotool x11-utils
for target in vistolo share_bench screen_settles e2e_ping; do
    cmake --build "$build" --target "$target" -j4 >/dev/null
done
program=$build/vistolo
settles=$build/bench/sheet/screen_settles
mkdir -p "$work/source" "$work/mount"
gcc -O2 -Wall -o "$work/slowfs" "$here/slowfs.c" $(pkg-config --cflags --libs fuse3)
"$build/bench/tree/share_bench" --make "$work/source"

E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$work/fb
mkdir -p "$E2E_FBDIR"
. "$here/../../tests/e2e/xvfb.bash"
fuse_pid=
pid=
finish() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    if mountpoint -q "$work/mount"; then umount "$work/mount" || umount -l "$work/mount"; fi
    [ -z "$fuse_pid" ] || wait "$fuse_pid" 2>/dev/null || true
    stop_xvfb
}
trap finish EXIT
start_xvfb

"$work/slowfs" "$work/source" "$work/mount" "$delay" "$work/calls.log" -f \
    -o ro,max_threads=128 2>/dev/null &
fuse_pid=$!
for _ in $(seq 1 100); do mountpoint -q "$work/mount" && break; sleep 0.05; done
ls -d "$work/mount"/drive/* | xargs -P 64 -n 4 stat >/dev/null

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# in_flight LOG FROM-NS: the most calls in flight in each 100 ms from FROM-NS (a call lasts the
# delay), as "ms:count" pairs.
in_flight() {
    awk -v from="$2" -v d="$((delay * 1000000))" '$2 >= from {t[n++] = $2}
        END {
            for (i = 0; i < n; i++) { s = int((t[i] - from) / 1e8); last = s > last ? s : last }
            # the calls begun in the 10 ms before each millisecond, the most of each slice
            for (ms = 0; ms <= (last + 1) * 100; ms++) {
                at = from + ms * 1e6; c = 0
                for (i = 0; i < n; i++) if (t[i] <= at && t[i] > at - d) c++
                s = int(ms / 100); if (c > most[s]) most[s] = c
            }
            for (s = 0; s <= last; s++) printf "%d:%d ", s * 100, most[s]
        }' "$1"
}

now_us() { date +%s%6N; }

# The longest round trip of a ping in the first 3 s of a start on drive C: of 200 folders.
start_answer() {
    local id longest=0 t0 t1 until
    VISTOLO_DRIVES="C=$work/mount/drive" QT_QPA_PLATFORM=xcb "$program" \
        -geometry "${E2E_SCREEN_W}x${E2E_SCREEN_H}+0+0" >/dev/null 2>"$work/program.log" &
    pid=$!
    id=$(wait_window "Vistolo")
    until=$(($(now_us) + 3000000))
    while [ "$(now_us)" -lt "$until" ]; do
        t0=$(now_us)
        "$E2E_PING" "$id" 10000 || break
        t1=$(now_us)
        [ $((t1 - t0)) -le "$longest" ] || longest=$((t1 - t0))
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    echo $((longest / 1000))
}

filled=()
gaps=()
flight=""
for _ in $(seq 1 "$runs"); do
    gaps+=("$(start_answer)")
    : >"$work/calls.log"
    VISTOLO_DRIVES="A=$work/mount/drive;C=$work/mount/album|FOTO" QT_QPA_PLATFORM=xcb \
        "$program" -geometry "${E2E_SCREEN_W}x${E2E_SCREEN_H}+0+0" >/dev/null 2>"$work/program.log" &
    pid=$!
    id=$(wait_window "Vistolo")
    sleep 1
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    # A click below the tree's nodes gives it the keyboard; the start selected C:, node 4.
    xdotool mousemove 60 600 click 1
    sleep 0.5
    skip=$(wc -l <"$work/calls.log")
    out=$("$settles" "$E2E_FBDIR/Xvfb_screen0" 0 0 $((E2E_SCREEN_W / 3)) $((E2E_SCREEN_H - 40)) \
        1500 -- sh -c 'xdotool key Up; for i in $(seq 100); do sleep 0.02; xdotool key plus; done' \
        </dev/null)
    filled+=("$(sed -n 's/.*last change \([0-9]*\) ms.*/\1/p' <<<"$out")")
    [ -n "$flight" ] ||
        flight=$(in_flight "$work/calls.log" "$(awk -v skip="$skip" 'NR == skip + 1 {print $2}' "$work/calls.log")")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
done

echo "cores: $(nproc); $delay ms a call; drive A: 200 folders, each with one; median of $runs runs"
echo "drive A selected by a key, opened by '+': tree filled on the screen (last change): $(printf '%s\n' "${filled[@]}" | median) ms (target within 1500)"
echo "each run: ${filled[*]} ms"
echo "start on C: of 200 folders, longest ping round trip in its first 3 s: $(printf '%s\n' "${gaps[@]}" | median) ms (each run: ${gaps[*]}; target within 50)"
echo "calls in flight after the key (most at once in each 100 ms, ms:calls): $flight"
