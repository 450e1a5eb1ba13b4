#!/usr/bin/env bash
# The pictures come in the colours of the screen's profile, as the desktop announces it on the
# root window (_ICC_PROFILE): on a screen whose profile swaps sRGB's red and green primaries, an
# sRGB picture of (200, 30, 30) is shown as (30, 200, 30), in the thumbnail and in the viewer;
# once the profile is gone, the viewer opened again shows the picture's own numbers.
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
[ -x "${E2E_ICC:-}" ] || E2E_ICC=$(dirname "$program")/tests/e2e_icc

# Bigger than a thumbnail, so that the viewer decodes it afresh rather than show the thumbnail's.
bmp24 "$fixture/c/p1.bmp" 200 150 c81e1e

# The pixels within one step of a colour (RRGGBB) inside a rectangle, as the conversion's
# rounding may land either side: prints their count.
near_pixels() {
    local colour=$1 r g b dr dg db list=() n total=0
    shift
    r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
    for dr in -1 0 1; do for dg in -1 0 1; do for db in -1 0 1; do
        list+=("$(printf '%02x%02x%02x' $((r + dr)) $((g + dg)) $((b + db)))")
    done; done; done
    while read -r n _; do total=$((total + n)); done < <("$E2E_PIXELS" "$E2E_FBDIR/Xvfb_screen0" "$@" "${list[@]}")
    echo "$total"
}

start_xvfb || exit 1
"$E2E_ICC" swapped || fail "could not set the screen's profile"
start_on_drive "$fixture/c"
show_drive_root

thumbnail=0
thumbnail_swapped() {
    thumbnail=$(near_pixels 1ec81e $sheet)
    [ "$thumbnail" -ge 2000 ]
}
wait_until "$E2E_PATIENCE" thumbnail_swapped ||
    fail "the thumbnail is not in the screen's colours ($thumbnail pixels of 1ec81e)"
[ "$(near_pixels c81e1e $sheet)" = 0 ] || fail "the thumbnail shows the picture's own numbers"
box=($(screen_box 1ec81e $sheet))
xdotool mousemove $(((box[1] + box[3]) / 2)) $(((box[2] + box[4]) / 2)) click 1

viewer_shows() {
    local wanted=$1
    zid=$(wait_window "Immagine n") || fail "no viewer after the click on the thumbnail"
    window_geometry "$zid"
    shown=0
    _shown() {
        shown=$(near_pixels "$wanted" $win_x $((win_x + win_w)) $win_y $((win_y + win_h)))
        [ "$shown" -ge 30000 ]
    }
    wait_until "$E2E_PATIENCE" _shown
}
viewer_shows 1ec81e || fail "the viewer is not in the screen's colours ($shown pixels of 1ec81e)"
[ "$shown" = 30000 ] || fail "$shown pixels of 1ec81e in the viewer, not 200 x 150"

# Without the profile, the viewer opened again: sRGB, the picture's own numbers.
xdotool windowfocus --sync "$zid" 2>/dev/null || xdotool windowfocus "$zid"
xdotool key Escape
viewer_closed() { ! xdotool search --onlyvisible --name "Immagine n" >/dev/null 2>&1; }
wait_until "$E2E_PATIENCE" viewer_closed || fail "Esc left the viewer open"
"$E2E_ICC" none || fail "could not remove the screen's profile"
xdotool mousemove $(((box[1] + box[3]) / 2)) $(((box[2] + box[4]) / 2)) click 1
viewer_shows c81e1e || fail "without a profile the viewer does not show sRGB ($shown pixels of c81e1e)"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: thumbnail and viewer in the announced profile's colours, sRGB without it"
