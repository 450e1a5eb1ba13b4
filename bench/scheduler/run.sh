#!/usr/bin/env bash
# What the background work costs as the user meets it: the real program under a private Xvfb of
# 1920 x 1080, clicks sent through the X server, the screen read back (bench/viewer's probe).
#   - threads: the most threads the program runs (its /proc/PID/task, read every 20 ms) during
#     the first 8 seconds of a big fill of the sheet, up to the viewer's opening, and while the
#     viewer steps;
#   - the viewer's click-to-sharp time (median / 95th percentile of 12 steps, at 2 clicks a
#     second and at full pace) on a folder of 13 photos of 12 MP alone, and on the same photos
#     followed by FILL more of 12 MP, whose thumbnails the sheet keeps decoding meanwhile (a big
#     fill behind the viewer);
#   - the first opening (a click on the first thumbnail to the photo sharp) in both folders.
# Each program given is measured in turn in the same run, so a build of an older version can be
# set beside this one.
# Usage: bench/scheduler/run.sh [BUILD-FOLDER] [OTHER-PROGRAM...]; SCHEDULER_BENCH_FILL=N sets
# the photos of the fill (3000).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift || true
programs=("$build/vistolo" "$@")
fill=${SCHEDULER_BENCH_FILL:-3000}
root=${SCHEDULER_BENCH_ROOT:-/tmp/vistolo-scheduler-bench}

"$here/../../scripts/install-packages" libxtst-dev xvfb xdotool x11-utils
cmake "$build" >/dev/null
cmake --build "$build" --target vistolo viewer_photos viewer_probe fill_bench -j4 >/dev/null
probe="$build/bench/viewer/viewer_probe"
"$build/bench/viewer/viewer_photos" "$root/viewer" >/dev/null
"$build/bench/sheet/fill_bench" --make "$root/fill" 300 >/dev/null 2>&1
# grey_bmp FILE: a plain grey picture of 8 x 8, which the probe takes for no photo.
grey_bmp() {
    {
        printf 'BM\xf6\0\0\0\0\0\0\x006\0\0\0(\0\0\0\x08\0\0\0\x08\0\0\0\x01\0\x18\0'
        printf '\0\0\0\0\xc0\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0'
        for _ in $(seq 64); do printf '\x80\x80\x80'; done
    } >"$1"
}
# The 13 photos first, then grey pictures that fill the rest of the first screen (the fill's
# photos carry marks the probe could take for the 13's), then the fill's photos (links: each is
# decoded as a file of its own, the 300 photos over and over).
alone="$root/viewer/s12"
busy="$root/busy$fill"
if [ ! -d "$busy" ]; then
    mkdir -p "$busy.part"
    for f in "$alone"/p*.jpg; do ln -s "$f" "$busy.part/$(basename "$f")"; done
    for i in $(seq -w 0 99); do grey_bmp "$busy.part/q$i.bmp"; done
    sources=("$root"/fill/*.jpg)
    for i in $(seq 0 $((fill - 1))); do
        ln -s "${sources[$((i % ${#sources[@]}))]}" "$(printf '%s/z%05d.jpg' "$busy.part" "$i")"
    done
    mv "$busy.part" "$busy"
fi
cat "$alone"/*.jpg "$root"/fill/*.jpg >/dev/null # the page cache warm

. "$here/../../tests/e2e/xvfb.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$(mktemp -d)
export E2E_FBDIR
pid="" sampler=""
trap '[ -z "$sampler" ] || kill "$sampler" 2>/dev/null; [ -z "$pid" ] || kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$E2E_FBDIR"' EXIT
program="$build/vistolo" # start_xvfb finds the e2e helpers beside it
start_xvfb
fb="$E2E_FBDIR/Xvfb_screen0"

# Keeps in file $2 the most threads process $1 has run since the file was last set to 0, looking
# every 20 ms while the process lives.
sample_threads() {
    local most n
    while [ -d "/proc/$1/task" ]; do
        n=$(ls "/proc/$1/task" 2>/dev/null | wc -l)
        most=$(cat "$2")
        [ "$n" -le "${most:-0}" ] || echo "$n" >"$2"
        sleep 0.02
    done
}

# start PROGRAM FOLDER: the program on the folder, and a sampler of its threads from then on.
start() {
    QT_QPA_PLATFORM=xcb VISTOLO_DRIVES="C=$2|FOTO" "$1" "$2" 2>/dev/null &
    pid=$!
    echo 0 >"$E2E_FBDIR/threads"
    sample_threads "$(program_process "$pid")" "$E2E_FBDIR/threads" &
    sampler=$!
}
# The most threads since the sampler began, which begins again.
threads_so_far() {
    cat "$E2E_FBDIR/threads"
    echo 0 >"$E2E_FBDIR/threads"
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    pid="" sampler=""
}

declare -A opened slow fast fillthreads stepthreads bigfill
for p in "${!programs[@]}"; do
    program=${programs[$p]}
    # The big fill alone, for its first 8 seconds.
    start "$program" "$busy"
    sleep 8
    bigfill[$p]=$(threads_so_far)
    stop
    for folder in alone busy; do
        dir=$alone
        [ "$folder" = busy ] && dir=$busy
        start "$program" "$dir"
        opened[$p,$folder]=$("$probe" "$fb" open 13)
        fillthreads[$p,$folder]=$(threads_so_far)
        slow[$p,$folder]=$("$probe" "$fb" steps 0 1 12 2 click)
        fast[$p,$folder]=$("$probe" "$fb" steps 12 -1 12 full click)
        stepthreads[$p,$folder]=$(threads_so_far)
        stop
    done
done

echo "$(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg); screen 1920 x 1080 (Xvfb)"
echo "busy: the 13 photos of 12 MP followed by $fill more, whose thumbnails the sheet decodes"
echo "while the viewer steps; milliseconds from the click to the photo sharp, median / 95th"
echo "percentile of 12 steps ('never': steps never sharp); threads: the most the program ran"
printf '%-3s %-6s | %-15s | %-15s %-5s | %-15s %-5s | %-9s %-9s\n' "" folder "opening sharp" \
    "2/s sharp" never "full sharp" never "threads:" "stepping"
printf '%-3s %-6s | %-15s | %-15s %-5s | %-15s %-5s | %-9s %-9s\n' "" "" "" "" "" "" "" \
    "opening" ""
for p in "${!programs[@]}"; do
    for folder in alone busy; do
        read -r _ _ os <<<"${opened[$p,$folder]}"
        read -r _ _ _ _ sm s9 _ sn <<<"${slow[$p,$folder]}"
        read -r _ _ _ _ fm f9 _ fn <<<"${fast[$p,$folder]}"
        printf '%-3s %-6s | %15s | %6s / %-6s %-5s | %6s / %-6s %-5s | %-9s %-9s\n' "$p" "$folder" \
            "$os" "$sm" "$s9" "$sn" "$fm" "$f9" "$fn" "${fillthreads[$p,$folder]}" \
            "${stepthreads[$p,$folder]}"
    done
done
for p in "${!programs[@]}"; do
    echo "$p: ${programs[$p]}; threads during the first 8 s of the big fill alone: ${bigfill[$p]}"
done
