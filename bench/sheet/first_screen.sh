#!/usr/bin/env bash
# The first screen of a folder of photos as the user sees it: the real program in a 1920 x 1080
# window under Xvfb, the folder opened by a key press in the tree (Up, from the empty folder
# beside it), and the time from that key to the last change of the sheet's part of the screen,
# read back from the server's frame buffer every millisecond (screen_settles). Measured warm, cold
# (after the page cache is dropped: run as root) and with the desktop's shared thumbnails of the
# photos, beside the time of the scaled decodes of the thumbnails in sight alone on all cores;
# and warm while a big fill runs: the key pressed in the tree (Down) a second after the program
# began filling the sheet with the folder beside it, of 3,000 links to the same photos.
# Usage: bench/sheet/first_screen.sh [BUILD-FOLDER] [PHOTO-FOLDER] [RUNS]; FIRST_SCREEN_PROGRAM
# names another program to measure (an older build) with this build's tools.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
photos=$(cd "${2:-/tmp/vistolo-bench-photos}" && pwd)
runs=${3:-3}

"$here/../../scripts/install-packages" xvfb xdotool x11-utils libjpeg-turbo-progs bc
for target in vistolo fill_bench screen_settles; do
    cmake --build "$build" --target "$target" -j"$(nproc)" >/dev/null
done
program=${FIRST_SCREEN_PROGRAM:-$build/vistolo}
settles=$build/bench/sheet/screen_settles
# The end-to-end helpers of this build, whatever program is measured.
E2E_PIXELS=${E2E_PIXELS:-$build/tests/e2e_pixels}
E2E_PING=${E2E_PING:-$build/tests/e2e_ping}
cores=$(nproc)

work=$(mktemp -d)
mkdir -p "$work/drive/vuota" "$work/nocache" "$work/drive/busy"
. "$here/key_up.bash"
ln -s "$photos" "$work/drive/foto"
sources=("$photos"/*.jpg)
for i in $(seq 0 2999); do
    ln -s "${sources[$((i % ${#sources[@]}))]}" "$(printf '%s/z%05d.jpg' "$work/drive/busy" "$i")"
done
# Made for the paths the program sees, as a file manager browsing the same folder makes them.
"$build/bench/sheet/fill_bench" --make-shared-thumbnails "$work/drive/foto" "$work/cache" 2>/dev/null
start_xvfb

# The sheet's part of the screen: right of the tree (a third of the width), left of the scroll
# bar, inside the viewport's border.
region="$((E2E_SCREEN_W / 3 + 20)) 20 $((E2E_SCREEN_W - 40)) $((E2E_SCREEN_H - 40))"
# The thumbnails in sight: the columns of the viewport (the window's width less the tree's, the
# margin and the bar, in twips, by 1410) times the rows begun in it (its height by 1665).
w=$((E2E_SCREEN_W * 15))
columns=$(((w - (w / 3 - 40) - 280 - 240) / 1410))
rows=$((((E2E_SCREEN_H * 15 - 700) + 1664) / 1665))
insight=$((columns * rows))

drop_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

# One first screen: prints the milliseconds from the key to the last change of the sheet. The
# program starts in the empty folder below the photos' (the key: Up), or in the big one above
# them (Down).
first_screen() {
    local hook=true
    [ "$2" = cold ] && hook=drop_caches
    XDG_CACHE_HOME=$1 time_key_up "$work/drive" "$work/drive/${3:-vuota}" "$region" "$hook" \
        "${4:-Up}"
}

# The scaled decodes (djpeg -scale 1/8, as the loader's DCT scaling) of the first files of the
# folder, as many as are in sight, spread over every core.
decodes_in_sight() {
    local start end
    start=$(date +%s.%N)
    ls "$photos"/*.jpg | head -n "$insight" |
        xargs -P "$cores" -n 2 sh -c 'for f; do djpeg -scale 1/8 "$f" >/dev/null; done' sh
    end=$(date +%s.%N)
    echo "($end - $start) * 1000" | bc -l | cut -d. -f1
}

series() {
    local i
    for i in $(seq 1 "$runs"); do first_screen "$@"; done | median
}

warm=$(series "$work/nocache" warm)
shared=$(series "$work/cache" warm)
busy=$(series "$work/nocache" warm busy Down)
decode_warm=$(for i in $(seq 1 "$runs"); do decodes_in_sight; done | median)
if [ "$(id -u)" -eq 0 ]; then
    cold=$(series "$work/nocache" cold)
    decode_cold=$(for i in $(seq 1 "$runs"); do drop_caches; decodes_in_sight; done | median)
else
    cold=- decode_cold=-
fi

echo "first screen at ${E2E_SCREEN_W} x ${E2E_SCREEN_H} ($columns x $rows = $insight thumbnails in sight of $(ls "$photos"/*.jpg | wc -l) photos), from the key to the last change on the screen, median of $runs:"
printf '  %-28s %8s %8s\n' "" warm cold
printf '  %-28s %5s ms %5s ms\n' "the program" "$warm" "$cold"
printf '  %-28s %5s ms %8s\n' "with the shared thumbnails" "$shared" ""
printf '  %-28s %5s ms %8s\n' "while a big fill runs" "$busy" ""
printf '  %-28s %5s ms %5s ms\n' "their decodes on $cores cores" "$decode_warm" "$decode_cold"
printf '  program / decodes: %.2f warm (target at most 1.3)' "$(echo "$warm / $decode_warm" | bc -l)"
[ "$cold" != - ] && printf ', %.2f cold' "$(echo "$cold / $decode_cold" | bc -l)"
printf '\n  with the shared thumbnails: %s ms (target under 100 ms)\n' "$shared"
