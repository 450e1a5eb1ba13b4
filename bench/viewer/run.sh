#!/usr/bin/env bash
# The viewer as the user sees it, beside feh at 100 %: the real program under a private Xvfb of
# 1920 x 1080, clicks sent through the X server, the screen read back from Xvfb's frame buffer.
# For photos of 12, 48 and 100 MP and progressive ones of 48 MP (13 of each, made once by
# viewer_photos), the time from a click to the photo's stand-in (its colour: Vistolo's enlarged
# thumbnail) and to the photo itself (sharp: the single-pixel squares at its centre), median and
# 95th percentile of 12 steps, at 2 and at 10 clicks a second and at full pace (each click as soon as the photo before it is
# sharp); feh (-g 1920x1080, stepped with its own keys) gets the same steps in the same run.
# Also: the first opening (a click on the first thumbnail to the photo sharp in the viewer) and
# each program's peak resident memory.
# Usage: bench/viewer/run.sh [BUILD-FOLDER] [PHOTO-ROOT]; VIEWER_BENCH_SIZES="s48 p48" measures
# only those sizes, VIEWER_PROBE_EACH=1 prints each step's times too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
root=${2:-/tmp/vistolo-viewer-screen}

"$here/../../scripts/install-packages" feh libxtst-dev xvfb xdotool x11-utils
# Configured again: the probe is built only where XTest's headers are.
cmake "$build" >/dev/null
cmake --build "$build" --target vistolo viewer_photos viewer_probe -j6 >/dev/null
# shellcheck disable=SC2086 # the sizes named are the folders to make, one word each
"$build/bench/viewer/viewer_photos" "$root" ${VIEWER_BENCH_SIZES:-}
program="$build/vistolo"
probe="$build/bench/viewer/viewer_probe"

. "$here/../../tests/e2e/xvfb.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$(mktemp -d)
export E2E_FBDIR
viewer=""
trap '[ -z "$viewer" ] || kill "$viewer" 2>/dev/null; stop_xvfb; rm -rf "$E2E_FBDIR"' EXIT
start_xvfb
fb="$E2E_FBDIR/Xvfb_screen0"

# peak_mb PID: the process's peak resident memory in MB.
peak_mb() {
    awk '/VmHWM/ {printf "%d", $2 / 1024}' "/proc/$1/status"
}

# size_name FOLDER: s48 is "48 MP", p48 "48 MP pr." (progressive).
size_name() {
    case $1 in
    p*) echo "${1#p} MP pr." ;;
    *) echo "${1#s} MP" ;;
    esac
}

# The three paces: forward, back and forward again, from these photos.
paces=("0 1 12 2" "12 -1 12 10" "0 1 12 full")
pace_names=("2/s" "10/s" "full")

declare -A ours feh opened memory fehmemory
sizes=${VIEWER_BENCH_SIZES:-s12 s48 s100 p48}
for size in $sizes; do
    dir="$root/$size"
    cat "$dir"/*.jpg >/dev/null # the page cache warm, as for a folder just browsed

    QT_QPA_PLATFORM=xcb VISTOLO_DRIVES="C=$dir|FOTO" "$program" "$dir" 2>/dev/null &
    viewer=$!
    opened[$size]=$("$probe" "$fb" open 13)
    for p in 0 1 2; do
        # shellcheck disable=SC2086 # the pace's words are the probe's arguments
        ours[$size,$p]=$("$probe" "$fb" steps ${paces[$p]} click)
    done
    memory[$size]=$(peak_mb "$viewer")
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true

    # feh anew for each pace, at the pace's first photo: it may drop keys that come faster
    # than it shows, which would leave it elsewhere.
    fehmemory[$size]=0
    for p in 0 1 2; do
        read -r from _ <<<"${paces[$p]}"
        feh -g 1920x1080 --start-at "$(printf '%s/p%02d.jpg' "$dir" "$from")" "$dir"/p*.jpg \
            2>/dev/null &
        viewer=$!
        # shellcheck disable=SC2086
        feh[$size,$p]=$("$probe" "$fb" steps ${paces[$p]} key)
        m=$(peak_mb "$viewer")
        [ "$m" -le "${fehmemory[$size]}" ] || fehmemory[$size]=$m
        kill "$viewer"
        wait "$viewer" 2>/dev/null || true
    done
    viewer=""
done

echo "screen 1920 x 1080 (Xvfb); $(nproc) cores; 12 steps a pace; milliseconds from the click"
echo "(or key) to the photo on the screen, median / 95th percentile; 'never': steps whose photo"
echo "never showed sharp; of 12 steps the 95th percentile is the slowest"
printf '%-11s %-5s | %-16s %-16s %-5s | %-16s %-5s\n' size pace "Vistolo stand-in" \
    "Vistolo sharp" never "feh sharp" never
for size in $sizes; do
    for p in 0 1 2; do
        read -r _ sm s9 _ hm h9 _ hn <<<"${ours[$size,$p]}"
        read -r _ _ _ _ fm f9 _ fn <<<"${feh[$size,$p]}"
        printf '%-11s %-5s | %7s / %-6s %7s / %-6s %-5s | %7s / %-6s %-5s\n' "$(size_name "$size")" \
            "${pace_names[$p]}" "$sm" "$s9" "$hm" "$h9" "$hn" "$fm" "$f9" "$fn"
    done
done
for size in $sizes; do
    read -r _ os oh <<<"${opened[$size]}"
    echo "$(size_name "$size"): first opening stand-in $os ms, sharp $oh ms; peak memory Vistolo" \
        "${memory[$size]} MB, feh ${fehmemory[$size]} MB"
done
