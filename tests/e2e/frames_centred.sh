#!/usr/bin/env bash
# Outer sizes and places are the frame's: the main window's frame is centred on the screen, and
# the viewer's frame, title bar included, is 99 % of the screen and centred, at every opening.
# On the bare server a window has no frame and its client area is measured. Runs on the bare X
# server and, with E2E_WM set, under a window manager (tests/CMakeLists.txt).
# e2e-window-managers: openbox
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
bmp24 "$fixture/c/p1.bmp" 64 48 ff00ff

start_program_of_wm_test

# within A B: |A - B| <= 1 (a half pixel rounds either way).
within() {
    [ $(($1 - $2)) -ge -1 ] && [ $(($1 - $2)) -le 1 ]
}

# The frame comes with the window manager a moment after the window: it is waited for.
settled_frame() {
    framed() {
        frame_geometry "$1"
        [ -z "${E2E_WM:-}" ] || [ "$frame_h" -gt "$win_h" ]
    }
    wait_until "$E2E_PATIENCE" framed "$1" || fail "window $1 got no frame"
}

settled_frame "$id"
[ "$win_w" = 745 ] && [ "$win_h" = 565 ] || fail "main window's client area ${win_w}x$win_h"
within "$frame_x" $(((E2E_SCREEN_W - frame_w) / 2)) &&
    within "$frame_y" $(((E2E_SCREEN_H - frame_h) / 2)) ||
    fail "main window's frame ${frame_w}x$frame_h at $frame_x,$frame_y is not centred"
main="${frame_w}x$frame_h at $frame_x,$frame_y"

show_drive_root
wait_sheet_box ff00ff 2000 "no thumbnail of p1.bmp on the sheet"
tx=$(((box[1] + box[3]) / 2)) ty=$(((box[2] + box[4]) / 2))
# 99 % of the screen: 1267 x 1014 of 1280 x 1024.
want_w=$(((E2E_SCREEN_W * 99 + 50) / 100)) want_h=$(((E2E_SCREEN_H * 99 + 50) / 100))
for opening in 1 2 3; do
    xdotool mousemove "$tx" "$ty" click 1
    zid=$(wait_window "Immagine n") || fail "no viewer at opening $opening"
    settled_frame "$zid"
    within "$frame_w" "$want_w" && within "$frame_h" "$want_h" ||
        fail "opening $opening: the viewer's frame is ${frame_w}x$frame_h, not ${want_w}x$want_h"
    within "$frame_x" $(((E2E_SCREEN_W - frame_w) / 2)) &&
        within "$frame_y" $(((E2E_SCREEN_H - frame_h) / 2)) ||
        fail "opening $opening: the viewer's frame at $frame_x,$frame_y is not centred"
    xdotool key Escape
    viewer_gone() { ! xdotool search --onlyvisible --name "Immagine n" >/dev/null 2>&1; }
    wait_until "$E2E_PATIENCE" viewer_gone
done
kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: main window's frame $main; the viewer's ${frame_w}x$frame_h at $frame_x,$frame_y" \
    "three times (${E2E_WM:-no window manager})"
