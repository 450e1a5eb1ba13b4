#!/usr/bin/env bash
# A click on the drive node shows the pictures of the drive's root. The program starts on a
# fixture drive C that holds three magenta pictures in its root and one folder, Album, which the
# start selects (node 4, below the drive node). Moving the selection up to the drive node with
# the keyboard raises NodeClick as a click on it does, and needs no guess at where the row is
# drawn. The magenta pixels inside the window, right of the tree, are counted before and after.
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
for n in 1 2 3; do bmp24 "$fixture/c/p$n.bmp" 32 24 ff00ff; done

start_xvfb || exit 1
# The tree takes the left third of the window; the sheet lies right of it. Once the tree is drawn
# and the program reads its input, its start is over: the start shows no folder.
start_on_drive "$fixture/c"
wait_input_read "$id" || fail "the program does not answer after its start"
before=$(screen_pixels ff00ff $sheet)
[ "$before" -lt 100 ] || fail "$before magenta pixels before any click"

show_drive_root

# Three thumbnails of 93 x 93 pixels: at least 3 x 6000 magenta pixels once they are all shown.
wait_sheet_box ff00ff 18000 "too few magenta pixels in the sheet after the click on C"
after=${box[0]}
kill -0 "$pid" 2>/dev/null || fail "the program ended"

xdotool key Escape
wait_exit "$pid" || fail "the program did not end on Esc"
echo "ok: $after magenta pixels in the sheet after the click on the drive (before: $before)"
