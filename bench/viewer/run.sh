#!/usr/bin/env bash
# The viewer as the user sees it, beside feh at 100 %: the real program under a private Xvfb of
# 1920 x 1080, clicks sent through the X server, the screen read back from Xvfb's frame buffer.
# For photos of 12, 48 and 100 MP and progressive ones of 48 MP (13 of each, made once by
# viewer_photos), the time from a click to the photo's stand-in (its colour: Vistolo's enlarged
# thumbnail) and to the photo itself (sharp: the single-pixel squares at its centre), median and
# 95th percentile of 12 steps, at 2 and at 10 clicks a second and at full pace (each click as soon as the photo before it is
# sharp); feh (-g 1920x1080, stepped with its own keys) gets the same steps in the same run.
# a48 is the 48 MP photos carrying a colour profile (Adobe RGB (1998), colord's): Vistolo is
# timed to their colours converted to sRGB (viewer_probe with VIEWER_PROBE_ICC), feh, which shows
# the numbers as they stand, to those. eog, colour-managed too, full screen under openbox (it has
# no window size of its own) and showing each photo fitted, never at 100 %, is timed on s48 and
# a48 (VIEWER_BENCH_EOG names others) to the photo's colour in the middle of the screen.
# Also: the first opening (a click on the first thumbnail to the photo sharp in the viewer) and
# each program's peak resident memory.
# Usage: bench/viewer/run.sh [BUILD-FOLDER] [PHOTO-ROOT]; VIEWER_BENCH_SIZES="s48 p48" measures
# only those sizes, VIEWER_PROBE_EACH=1 prints each step's times too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
root=${2:-/tmp/vistolo-viewer-screen}

"$here/../../scripts/install-packages" feh eog openbox colord-data libxtst-dev liblcms2-dev xvfb \
    xdotool x11-utils
profile=/usr/share/color/icc/colord/AdobeRGB1998.icc
# Configured again: the probe is built only where XTest's headers are.
cmake "$build" >/dev/null
cmake --build "$build" --target vistolo viewer_photos viewer_probe -j6 >/dev/null
# shellcheck disable=SC2086 # the sizes named are the folders to make, one word each
"$build/bench/viewer/viewer_photos" --icc "$profile" "$root" ${VIEWER_BENCH_SIZES:-}
program="$build/vistolo"
probe="$build/bench/viewer/viewer_probe"

. "$here/../../tests/e2e/xvfb.bash"
. "$here/../../tests/e2e/wm.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$(mktemp -d)
export E2E_FBDIR
viewer=""
trap '[ -z "$viewer" ] || kill "$viewer" 2>/dev/null; stop_wm; stop_xvfb; rm -rf "$E2E_FBDIR"' EXIT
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
    a*) echo "${1#a} MP pro." ;;
    *) echo "${1#s} MP" ;;
    esac
}

# The three paces: forward, back and forward again, from these photos.
paces=("0 1 12 2" "12 -1 12 10" "0 1 12 full")
pace_names=("2/s" "10/s" "full")

# photo_path FOLDER INDEX: the photo's file.
photo_path() {
    printf '%s/p%02d.jpg' "$1" "$2"
}

# peer_paces NAME LAUNCHER [SETTING=VALUE...]: a peer at each pace, started anew at the pace's
# first photo by the function LAUNCHER (given its file; it may drop keys that come faster than
# it shows, which would leave it elsewhere) and stepped with its own keys, the probe given the
# settings; the figures go to NAME[$size,PACE], the peak memory to NAMEmemory[$size].
peer_paces() {
    # shellcheck disable=SC2034 # the caller's arrays, by name
    local -n figures=$1 peak=${1}memory
    local launcher=$2 from p m
    shift 2
    peak[$size]=0
    for p in 0 1 2; do
        read -r from _ <<<"${paces[$p]}"
        "$launcher" "$(photo_path "$dir" "$from")" 2>/dev/null &
        viewer=$!
        # shellcheck disable=SC2086 # the pace's words are the probe's arguments
        figures[$size,$p]=$(env "$@" "$probe" "$fb" steps ${paces[$p]} key)
        m=$(peak_mb "$viewer")
        [ "$m" -le "${peak[$size]}" ] || peak[$size]=$m
        kill "$viewer"
        wait "$viewer" 2>/dev/null || true
    done
    viewer=""
}
# feh at 100 % in a window of the screen's size; eog full screen (the window manager's doing).
start_feh() { exec feh -g 1920x1080 --start-at "$1" "$dir"/p*.jpg; }
start_eog() { GSETTINGS_BACKEND=memory exec eog --new-instance -f "$1"; }

declare -A ours feh eog opened memory fehmemory eogmemory
sizes=${VIEWER_BENCH_SIZES:-s12 s48 s100 p48 a48}
eogsizes=${VIEWER_BENCH_EOG:-s48 a48}
for size in $sizes; do
    dir="$root/$size"
    cat "$dir"/*.jpg >/dev/null # the page cache warm, as for a folder just browsed

    # The colours on the screen: those of the photos' profile converted to sRGB.
    converted=()
    [ "${size#a}" = "$size" ] || converted=(VIEWER_PROBE_ICC="$profile")
    QT_QPA_PLATFORM=xcb VISTOLO_DRIVES="C=$dir|FOTO" "$program" "$dir" 2>/dev/null &
    viewer=$!
    opened[$size]=$(env "${converted[@]}" "$probe" "$fb" open 13)
    for p in 0 1 2; do
        # shellcheck disable=SC2086 # the pace's words are the probe's arguments
        ours[$size,$p]=$(env "${converted[@]}" "$probe" "$fb" steps ${paces[$p]} click)
    done
    memory[$size]=$(peak_mb "$(program_process "$viewer")")
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true

    peer_paces feh start_feh
    case " $eogsizes " in *" $size "*) ;; *) continue ;; esac
    start_openbox
    peer_paces eog start_eog "${converted[@]}" VIEWER_PROBE_FITTED=1
    stop_wm
    WM_PID=""
done

echo "screen 1920 x 1080 (Xvfb); $(nproc) cores; 12 steps a pace; milliseconds from the click"
echo "(or key) to the photo on the screen, median / 95th percentile; 'never': steps whose photo"
echo "never showed sharp; of 12 steps the 95th percentile is the slowest; 'pro.': with a profile;"
echo "eog fitted: to the photo's colour, fitted to the screen"
printf '%-12s %-5s | %-16s %-16s %-5s | %-16s %-5s | %-16s %-5s\n' size pace \
    "Vistolo stand-in" "Vistolo sharp" never "feh sharp" never "eog fitted" never
for size in $sizes; do
    for p in 0 1 2; do
        read -r _ sm s9 _ hm h9 _ hn <<<"${ours[$size,$p]}"
        read -r _ _ _ _ fm f9 _ fn <<<"${feh[$size,$p]}"
        read -r _ _ _ _ em e9 _ en <<<"${eog[$size,$p]:-x - - x - - x -}"
        printf '%-12s %-5s | %7s / %-6s %7s / %-6s %-5s | %7s / %-6s %-5s | %7s / %-6s %-5s\n' \
            "$(size_name "$size")" "${pace_names[$p]}" "$sm" "$s9" "$hm" "$h9" "$hn" "$fm" "$f9" \
            "$fn" "$em" "$e9" "$en"
    done
done
for size in $sizes; do
    read -r _ os oh <<<"${opened[$size]}"
    echo "$(size_name "$size"): first opening stand-in $os ms, sharp $oh ms; peak memory Vistolo" \
        "${memory[$size]} MB, feh ${fehmemory[$size]} MB, eog ${eogmemory[$size]:--} MB"
done
