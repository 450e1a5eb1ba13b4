#!/usr/bin/env bash
# The viewer's peak memory, as the system counts it (the process's peak resident size), for
# pictures that claim far more pixels than a window shows: the real program under a private Xvfb
# of 1920 x 1080, started on each picture alone in its folder (it opens the viewer at it), until
# its peak has stayed put for 3 seconds. The pictures: a 35-byte GIF declaring 14000 x 14000, RLE8
# and RLE4 bitmaps of 14000 x 14000 holding the end-of-bitmap code alone, and a sparse
# uncompressed 14142 x 14142 bitmap (600 MB on paper, nothing on disk); then 1,000 steps at full
# pace through the viewer benchmark's 13 photos of 12 MP (forward and back, each click as soon as
# the photo before it is sharp, as bench/viewer/run.sh steps).
# Usage: bench/viewer/memory.sh [BUILD-FOLDER] [PHOTO-ROOT]; MEMORY_STEPS sets the steps.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
root=${2:-/tmp/vistolo-viewer-screen}
steps=${MEMORY_STEPS:-1000}

"$here/../../scripts/install-packages" libxtst-dev xvfb xdotool x11-utils
cmake "$build" >/dev/null
cmake --build "$build" --target vistolo viewer_photos viewer_probe bench_bombs -j4 >/dev/null
"$build/bench/viewer/viewer_photos" "$root" s12
program="$build/vistolo"
probe="$build/bench/viewer/viewer_probe"

. "$here/../../tests/e2e/xvfb.bash"
. "$here/../../tests/e2e/pictures.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$(mktemp -d)
export E2E_FBDIR
work=$(mktemp -d)
viewer=""
trap '[ -z "$viewer" ] || kill "$viewer" 2>/dev/null; stop_xvfb; rm -rf "$E2E_FBDIR" "$work"' EXIT
start_xvfb
fb="$E2E_FBDIR/Xvfb_screen0"

peak_kb() {
    awk '/VmHWM/ {print $2}' "/proc/$1/status"
}

# The bombs of the loader's benchmark, one of each, and the sparse bitmap, each in its folder.
"$build/bench/loader/bench_bombs" "$work/bombs" 1 >/dev/null
for name in lzw.gif rle8.bmp rle4.bmp; do
    mkdir "$work/${name%.*}"
    cp "$work/bombs/00-$name" "$work/${name%.*}/$name"
done
mkdir "$work/sparse"
side=14142
stride=$(((side * 3 + 3) / 4 * 4))
{
    printf "BM$(le32 $((54 + stride * side)))$(le32 0)$(le32 54)$(le32 40)$(le32 $side)"
    printf "$(le32 $side)\\x01\\x00\\x18\\x00$(le32 0)$(le32 $((stride * side)))$(le32 2835)"
    printf "$(le32 2835)$(le32 0)$(le32 0)"
} >"$work/sparse/sparse.bmp"
truncate -s $((54 + stride * side)) "$work/sparse/sparse.bmp"

# open_alone FOLDER FILE: the program opened on the picture, its viewer shown; sets viewer.
open_alone() {
    QT_QPA_PLATFORM=xcb VISTOLO_DRIVES="C=$1|FOTO" "$program" "$1/$2" 2>/dev/null &
    viewer=$!
    wait_window "Immagine n" >/dev/null || { echo "no viewer for $2" >&2; return 1; }
}

# settled_peak_mb PID: the peak once it has not moved for 3 seconds (30 at the most).
settled_peak_mb() {
    local last=-1 still=0 now
    for ((i = 0; i < 300 && still < 30; i++)); do
        now=$(peak_kb "$1")
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0 last=$now; fi
        sleep 0.1
    done
    echo $((last / 1024))
}

printf '%-36s %s\n' "picture (alone in its folder)" "peak MB"
for case in "lzw lzw.gif GIF of 35 bytes, 14000 x 14000" \
    "rle8 rle8.bmp RLE8 of 1 KB, 14000 x 14000" "rle4 rle4.bmp RLE4 of 1 KB, 14000 x 14000" \
    "sparse sparse.bmp sparse BMP, 14142 x 14142"; do
    read -r folder file label <<<"$case"
    open_alone "$work/$folder" "$file"
    printf '%-36s %s\n' "$label" "$(settled_peak_mb "$(program_process "$viewer")")"
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true
    viewer=""
done

# The 12 MP photos: opened, then stepped forward and back at full pace.
dir="$root/s12"
cat "$dir"/*.jpg >/dev/null
QT_QPA_PLATFORM=xcb VISTOLO_DRIVES="C=$dir|FOTO" "$program" "$dir" 2>/dev/null &
viewer=$!
own=$(program_process "$viewer")
"$probe" "$fb" open 13 >/dev/null
opened=$(peak_kb "$own")
done_steps=0
while [ "$done_steps" -lt "$steps" ]; do
    "$probe" "$fb" steps 0 1 12 full click >/dev/null
    "$probe" "$fb" steps 12 -1 12 full click >/dev/null
    done_steps=$((done_steps + 24))
done
printf '%-36s %s\n' "12 MP photos, opened" $((opened / 1024))
printf '%-36s %s\n' "12 MP photos, after $done_steps full-pace steps" "$(($(peak_kb "$own") / 1024))"
kill "$viewer"
wait "$viewer" 2>/dev/null || true
viewer=""
