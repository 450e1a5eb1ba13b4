#!/usr/bin/env bash
# The keyboard stays in the sheet through a resize of the main window, on the bare server and
# under a window manager: a folder chosen by the keys, Tab into the sheet and Right to its second
# thumbnail; the window is then made larger (by the window manager when there is one); Right and
# Return open the viewer on the third picture, the keys going on from the thumbnail they framed.
# e2e-window-managers: openbox
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
mkdir -p "$fixture/c/Mare"
colours=(ff00ff ffff00 00ff00 00ffff ff8000 8000ff)
for i in $(seq 1 6); do
    bmp24 "$fixture/c/Mare/p$(printf %02d "$i").bmp" 48 36 "${colours[$((i - 1))]}"
done
start_program_of_wm_test
has_keyboard() { [ "$(focused_window)" = "$id" ]; }
wait_until "$E2E_PATIENCE" has_keyboard || fail "the main window never took the keyboard"

# The tree has the keyboard: Down goes from Album to Mare, which fills the sheet; Tab goes into
# it on thumbnail 1, Right to 2.
xdotool key Down
wait_sheet_box ff00ff 500 "no thumbnail of Mare's first picture on the sheet"
xdotool key Tab Right
wait_input_read "$id" || fail "the program did not read the keys ($(program_state "$pid"))"

# A resize, as a drag of the window's edge makes it: wider and higher by a good part.
window_geometry "$id"
before="${win_w}x$win_h"
xdotool windowsize "$id" $((win_w + 200)) $((win_h + 100))
resized() {
    window_geometry "$id"
    [ "${win_w}x$win_h" != "$before" ]
}
wait_until "$E2E_PATIENCE" resized || fail "the window stayed $before"
wait_input_read "$id" || fail "the program did not answer after the resize"

xdotool key Right Return
zid=$(wait_window "Immagine n") || fail "no viewer after Right and Return: the keys left the sheet"
title=""
titled() {
    title=$(xdotool getwindowname "$zid" 2>/dev/null)
    [ "$title" = "Immagine n°   3   C:\\Mare\\p03.bmp" ]
}
wait_until "$E2E_PATIENCE" titled || fail "the viewer shows '$title', not picture 3"
kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: after a resize from ${before} to ${win_w}x$win_h${E2E_WM:+ under $E2E_WM}, Right and" \
    "Return opened the viewer on picture 3"
