#!/usr/bin/env bash
# A right click on a thumbnail opens the popup menu; its "Ripetizione" starts the slideshow in
# the viewer from that picture, whose title then follows the folder's pictures in order and back
# to the first; Esc ends the show and closes the viewer, and the program goes on. The fixture
# drive C holds three pictures in its root, the first magenta; the tree is moved up to the drive
# node with the keyboard, which fills the sheet as a click on it does.
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"

bmp24 "$fixture/c/p1.bmp" 64 48 ff00ff
bmp24 "$fixture/c/p2.bmp" 64 48 ffff00
bmp24 "$fixture/c/p3.bmp" 64 48 00ff00

start_xvfb || exit 1
start_on_drive "$fixture/c"
show_drive_root

wait_sheet_box ff00ff 5000 "no thumbnail of p1.bmp on the sheet"

# The menu opens at the mouse with its two items; the first, "Ripetizione", is chosen with the
# keyboard, as the menu's standard keys allow.
program_pid=$(program_process "$pid")
windows() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
before=$(windows)
xdotool mousemove $(((box[1] + box[3]) / 2)) $(((box[2] + box[4]) / 2)) click 3
menu_open() { [ "$(windows)" -gt "$before" ]; }
wait_until "$E2E_PATIENCE" menu_open || fail "no popup menu after a right click on the thumbnail"
xdotool key Down Return

zid=$(wait_window "Immagine n") || fail "no viewer after Ripetizione"
titles=()
last=""
five_titles() {
    title=$(xdotool getwindowname "$zid" 2>/dev/null)
    if [ "$title" != "$last" ]; then
        titles+=("$title")
        last=$title
    fi
    [ ${#titles[@]} -ge 5 ]
}
wait_until "$E2E_PATIENCE" five_titles
want=("Immagine n°   1   C:\\p1.bmp" "Immagine n°   2   C:\\p2.bmp" "Immagine n°   3   C:\\p3.bmp"
    "Immagine n°   1   C:\\p1.bmp" "Immagine n°   2   C:\\p2.bmp")
for i in 0 1 2 3 4; do
    [ "${titles[$i]:-}" = "${want[$i]}" ] ||
        fail "title $((i + 1)) of the show is '${titles[$i]:-}', not '${want[$i]}' (seen: ${titles[*]})"
done

# Esc ends the show and closes the viewer; the program goes on.
xdotool windowfocus --sync "$zid" 2>/dev/null || xdotool windowfocus "$zid"
xdotool key Escape
viewer_closed() { ! xdotool search --onlyvisible --name "Immagine n" >/dev/null 2>&1; }
wait_until "$E2E_PATIENCE" viewer_closed || fail "Esc left the viewer open"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the show"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: the show went ${titles[*]:0:5}; Esc ended it"
