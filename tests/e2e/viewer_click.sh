#!/usr/bin/env bash
# A click on a thumbnail opens the viewer at 99 % of the screen, centred, titled with the
# picture's number and path, showing the picture at its natural size in the middle; a left click
# in it steps to the next picture; Esc closes it and the program goes on. The fixture drive C
# holds a magenta picture p1.bmp and two yellow ones in its root; the tree is moved up to the
# drive node with the keyboard, which fills the sheet as a click on it does.
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"

bmp24 "$fixture/c/p1.bmp" 64 48 ff00ff
bmp24 "$fixture/c/p2.bmp" 64 48 ffff00
bmp24 "$fixture/c/p3.bmp" 64 48 ffff00

start_xvfb || exit 1
start_on_drive "$fixture/c"
show_drive_root

# The first thumbnail: the magenta pixels right of the tree.
wait_sheet_box ff00ff 5000 "no thumbnail of p1.bmp on the sheet"
xdotool mousemove $(((box[1] + box[3]) / 2)) $(((box[2] + box[4]) / 2)) click 1

zid=$(wait_window "Immagine n") || fail "no viewer after the click on the thumbnail"
title=$(xdotool getwindowname "$zid")
[ "$title" = "Immagine n°   1   C:\\p1.bmp" ] || fail "viewer titled '$title'"
window_geometry "$zid"
# 99 % of 1280 x 1024 and centred; without a window manager the window has no frame.
want_w=1267 want_h=1014
[ $((win_w - want_w)) -ge -1 ] && [ $((win_w - want_w)) -le 1 ] &&
    [ $((win_h - want_h)) -ge -1 ] && [ $((win_h - want_h)) -le 1 ] ||
    fail "viewer ${win_w}x${win_h}, not ${want_w}x${want_h}"
cx=$(((E2E_SCREEN_W - win_w) / 2)) cy=$(((E2E_SCREEN_H - win_h) / 2))
[ $((win_x - cx)) -ge -1 ] && [ $((win_x - cx)) -le 1 ] &&
    [ $((win_y - cy)) -ge -1 ] && [ $((win_y - cy)) -le 1 ] ||
    fail "viewer at $win_x,$win_y, not centred at $cx,$cy"

# The picture, 64 x 48 at natural size, in the middle of the viewer.
vx=$win_x vy=$win_y vw=$win_w vh=$win_h
viewer="$vx $((vx + vw)) $vy $((vy + vh))"
shown=(0)
picture_shown() {
    shown=($(screen_box "$1" $viewer))
    [ "${shown[0]}" -ge 3072 ]
}
wait_until "$E2E_PATIENCE" picture_shown ff00ff
[ "${shown[0]}" = 3072 ] || fail "${shown[0]} magenta pixels in the viewer, not 64 x 48"
mx=$(((shown[1] + shown[3]) / 2)) my=$(((shown[2] + shown[4]) / 2))
[ $((mx - (vx + vw / 2))) -ge -1 ] && [ $((mx - (vx + vw / 2))) -le 1 ] &&
    [ $((my - (vy + vh / 2))) -ge -1 ] && [ $((my - (vy + vh / 2))) -le 1 ] ||
    fail "picture centred at $mx,$my, not in the middle of the viewer"

# A left click in the viewer steps to the second picture.
xdotool mousemove $((vx + 40)) $((vy + 40)) click 1
titled() {
    title=$(xdotool getwindowname "$zid")
    [ "$title" = "$1" ]
}
wait_until "$E2E_PATIENCE" titled "Immagine n°   2   C:\\p2.bmp"
[ "$title" = "Immagine n°   2   C:\\p2.bmp" ] || fail "after a left click the viewer is titled '$title'"
wait_until "$E2E_PATIENCE" picture_shown ffff00
[ "${shown[0]}" = 3072 ] || fail "the second picture is not shown (${shown[0]} yellow pixels)"

# Esc closes the viewer; the program goes on.
xdotool windowfocus --sync "$zid" 2>/dev/null || xdotool windowfocus "$zid"
xdotool key Escape
viewer_closed() { ! xdotool search --onlyvisible --name "Immagine n" >/dev/null 2>&1; }
wait_until "$E2E_PATIENCE" viewer_closed || fail "Esc left the viewer open"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the viewer"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: viewer ${vw}x${vh} at $vx,$vy titled, stepped to the second picture, closed by Esc"
