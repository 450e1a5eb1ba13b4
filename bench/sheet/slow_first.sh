#!/usr/bin/env bash
# One slow file first in a folder of photos, as the user sees the sheet: the real program in a
# 1920 x 1080 window under Xvfb, the folder opened by a key press in the tree (as
# first_screen.sh does), and the time from the key to the last change of the screen right of the
# sheet's first column (the other thumbnails drawn) and of the first thumbnail's box (the slow
# file drawn, or its empty box), read back from the server's frame buffer. Three folders of the
# same 30 photos of 12 MP: the photos alone; after a JPEG of 200,000 empty APP1 segments before
# its frame (800 KB); after a photo of 100 MP, whose thumbnail's decode takes the longest.
# Usage: bench/sheet/slow_first.sh [BUILD-FOLDER] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-3}

"$here/../../scripts/install-packages" xvfb xdotool x11-utils
cmake --build "$build" --target vistolo fill_bench screen_settles bench_floods viewer_photos \
    -j4 >/dev/null
program=${VISTOLO_PROGRAM:-$build/vistolo}
settles=$build/bench/sheet/screen_settles

work=$(mktemp -d)
mkdir -p "$work/photos" "$work/floods" "$work/big"
. "$here/key_up.bash"

"$build/bench/sheet/fill_bench" --make "$work/photos" 30 >/dev/null 2>&1
"$build/bench/loader/bench_floods" --write "$work/floods" 200000 2>/dev/null
"$build/bench/viewer/viewer_photos" "$work/big" s100 2>/dev/null
# A drive for each folder: the folder, and the empty one after it that the program starts in.
for folder in plain bomb slow; do
    mkdir -p "$work/$folder/foto" "$work/$folder/vuota"
    for p in "$work/photos"/*.jpg; do ln -s "$p" "$work/$folder/foto/p-$(basename "$p")"; done
done
# Named to come first in the list.
cp "$work/floods/app1.jpg" "$work/bomb/foto/a-bomb.jpg"
cp "$work/big/s100/p00.jpg" "$work/slow/foto/a-big.jpg"
cat "$work/photos"/*.jpg "$work"/*/foto/a-*.jpg >/dev/null
start_xvfb

# The sheet right of its first column, and the first thumbnail's box.
sheet_left=$((E2E_SCREEN_W / 3 + 20))
others="$((sheet_left + 110)) 20 $((E2E_SCREEN_W - 40)) $((E2E_SCREEN_H - 40))"
first="$sheet_left 20 $((sheet_left + 100)) 130"

# One fill of FOLDER: the milliseconds from the key to the last change in the region given.
fill_time() {
    XDG_CACHE_HOME=$work/cache time_key_up "$work/$1" "$work/$1/vuota" "$2"
}

echo "30 photos of 12 MP at ${E2E_SCREEN_W} x ${E2E_SCREEN_H}, $(nproc) cores; ms from the key to the last change, median of $runs"
printf '  %-44s %12s %12s\n' "" "the others" "the first"
for case in "plain the photos alone" "bomb after 200,000 empty APP1 segments" \
    "slow after a photo of 100 MP"; do
    read -r folder label <<<"$case"
    o=$(for _ in $(seq 1 "$runs"); do fill_time "$folder" "$others"; done | median)
    f=$(for _ in $(seq 1 "$runs"); do fill_time "$folder" "$first"; done | median)
    printf '  %-44s %9s ms %9s ms\n' "$label" "$o" "$f"
done
