#!/usr/bin/env bash
# At a device pixel ratio of 2 (QT_SCALE_FACTOR=2) the window has twice the design's pixels
# (11175 x 8475 twips, still 15 to a logical pixel: 1490 x 1130) and a thumbnail is decoded at
# its physical size: a checkerboard of single magenta and green pixels as big as the thumbnail's
# physical inside (2 x 91 pixels) shows pixel for pixel. Decoded at the logical size and
# enlarged, it would blur to a mixture of the two with hardly a pure pixel left.
E2E_SCREEN_W=2560
E2E_SCREEN_H=2048
. "$(dirname "$0")/prelude.bash"
export XDG_RUNTIME_DIR="$fixture/run"
mkdir "$fixture/c/Album"
mkdir -m 700 "$XDG_RUNTIME_DIR"
side=182
bmp24 "$fixture/c/Album/scacchi.bmp" $side $side ff00ff 00ff00

start_xvfb || exit 1
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
VISTOLO_DRIVES="C=$fixture/c|SISTEMA" "$program" "$fixture/c/Album" &
pid=$!
id=$(wait_window "Vistolo") || fail "no window titled Vistolo"
window_geometry "$id"
[ "$win_w" = 1490 ] && [ "$win_h" = 1130 ] || fail "client area ${win_w}x$win_h, not 1490x1130"

sheet="$((win_x + win_w / 3)) $((win_x + win_w)) $win_y $((win_y + win_h))"
# Nearly all of each colour: the border may cover a line of the picture.
half=$((side * side / 2 * 9 / 10))
magenta=0 green=0
sharp() {
    magenta=$(screen_pixels ff00ff $sheet)
    green=$(screen_pixels 00ff00 $sheet)
    [ "$magenta" -ge "$half" ] && [ "$green" -ge "$half" ]
}
wait_until "$E2E_PATIENCE" sharp
[ "$magenta" -ge "$half" ] && [ "$green" -ge "$half" ] ||
    fail "$magenta magenta and $green green pixels, $half needed of each: the thumbnail is not sharp"
if [ -n "$screenshot" ] && [ -n "$shots" ]; then
    mkdir -p "$shots"
    "$screenshot" "$id" "$shots/main-window-hidpi.png" || fail "no screenshot"
fi

xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool key Escape
wait_exit "$pid" || fail "the program did not end on Esc"
code=$exit_code
[ "$code" = 0 ] || fail "exit code $code"
echo "ok: ${win_w}x$win_h at scale 2; $magenta magenta and $green green thumbnail pixels"
