#!/usr/bin/env bash
# From launch to the photo sharp on the screen, as a file manager's "Open with" starts a viewer:
# `vistolo PICTURE` beside feh and nsxiv, each given the one photo, under a private Xvfb of
# 1920 x 1080 whose frame buffer is read back (viewer_probe launch) from the moment the program is
# started until the photo's colour (a stand-in) and then its single-pixel squares (the photo
# itself) are in the middle of the screen. Photos of 12, 48 and 100 MP, baseline and progressive
# (viewer_photos --launch); Vistolo with the drive table holding only the photo's folder and with
# the default one (C: is /, so the tree and the sheet behind the viewer read the whole way down).
# nsxiv shows a photo bigger than its window from its top-left corner at 100 %, never its middle:
# it is timed fitted to its window, to the photo's colour only.
# Prints the median of RUNS launches of each, in milliseconds.
# Usage: bench/viewer/launch.sh [BUILD-FOLDER] [PHOTO-ROOT] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
root=${2:-/tmp/vistolo-launch-photos}
runs=${3:-5}

"$here/../../scripts/install-packages" feh nsxiv libxtst-dev xvfb x11-utils
# Configured again: the probe is built only where XTest's headers are.
cmake "$build" >/dev/null
cmake --build "$build" --target vistolo viewer_photos viewer_probe -j4 >/dev/null
"$build/bench/viewer/viewer_photos" --launch "$root"
program="$build/vistolo"
probe="$build/bench/viewer/viewer_probe"

. "$here/../../tests/e2e/xvfb.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$(mktemp -d)
export E2E_FBDIR
trap 'stop_xvfb; rm -rf "$E2E_FBDIR"' EXIT
start_xvfb
fb="$E2E_FBDIR/Xvfb_screen0"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# launched PHOTO-INDEX COMMAND...: the medians of stand-in and sharp over the runs, "a / b".
launched() {
    local i=$1 out="" standin sharp
    shift
    for _ in $(seq 1 "$runs"); do
        out+=$("$probe" "$fb" launch "$i" -- "$@" 2>/dev/null || echo "launched -1 -1")$'\n'
        sleep 0.3
    done
    standin=$(awk '/^launched/ {print $2}' <<<"$out" | median)
    sharp=$(awk '/^launched/ {print $3}' <<<"$out" | median)
    echo "$standin / $sharp"
}

declare -A fixed default feh nsxiv
for size in s12 s48 s100; do
    for kind in baseline progressive; do
        dir="$root/$size"
        file="$dir/$kind.jpg"
        i=0
        [ "$kind" = baseline ] || i=1
        cat "$file" >/dev/null # the page cache warm, as for a photo just browsed
        fixed[$size,$kind]=$(launched $i env QT_QPA_PLATFORM=xcb VISTOLO_DRIVES="C=$dir|FOTO" \
            "$program" "$file")
        default[$size,$kind]=$(launched $i env -u VISTOLO_DRIVES QT_QPA_PLATFORM=xcb "$program" \
            "$file")
        feh[$size,$kind]=$(launched $i feh -g 1920x1080 "$file")
        export VIEWER_PROBE_COLOUR=1
        nsxiv[$size,$kind]=$(launched $i nsxiv -b -g 1920x1080 -s f "$file")
        unset VIEWER_PROBE_COLOUR
    done
done

echo "screen 1920 x 1080 (Xvfb); $(nproc) cores; median of $runs launches; milliseconds from the"
echo "start of the program to the photo on the screen: stand-in / sharp (-1: never sharp)"
printf '%-7s %-12s | %-22s %-22s | %-18s %-18s\n' size kind "Vistolo (its folder)" \
    "Vistolo (default)" feh "nsxiv fitted"
for size in s12 s48 s100; do
    for kind in baseline progressive; do
        printf '%-7s %-12s | %-22s %-22s | %-18s %-18s\n' "${size#s} MP" "$kind" \
            "${fixed[$size,$kind]}" "${default[$size,$kind]}" "${feh[$size,$kind]}" \
            "${nsxiv[$size,$kind]}"
    done
done
