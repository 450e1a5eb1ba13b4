#!/usr/bin/env bash
# Everything by the keyboard alone, under a window manager (openbox, on this test's own server):
# a folder is chosen in the tree with the arrows, Tab takes the keyboard into the sheet, the
# arrows move the focus along the rows, Return opens the viewer on the focused picture, Esc
# closes it, Shift+F10 opens the popup menu at the thumbnail, Esc closes it (and ends nothing),
# and its first item, reached by the arrows, starts the slideshow from there. The fixture drive
# C holds two folders, Album (the one selected at the start) and Mare with twelve pictures; the
# window's sheet holds five a row. On the bare server (no window manager) the same keys open the
# viewer on the right picture.
. "$(dirname "$0")/prelude.bash"
at_exit '[ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null'
mkdir -p "$fixture/c/Album" "$fixture/c/Mare" "$fixture/home"
colours=(ff00ff ffff00 00ff00 00ffff ff8000 8000ff 0080ff ff0080 80ff00 808000 008080 800080)
for i in $(seq 1 12); do
    bmp24 "$fixture/c/Mare/p$(printf %02d "$i").bmp" 48 36 "${colours[$((i - 1))]}"
done

# Waits until the keyboard is in window $1 (the window manager gives it to a new window).
wait_focus() {
    focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
    wait_until "$E2E_PATIENCE" focused "$1" || fail "$2 never took the keyboard"
}
# Waits until window $1 is titled $2.
wait_title() {
    local title=""
    titled() {
        title=$(xdotool getwindowname "$1" 2>/dev/null)
        [ "$title" = "$2" ]
    }
    wait_until "$E2E_PATIENCE" titled "$1" "$2" || fail "the viewer is titled '$title', not '$2'"
}
# Waits until no visible window is titled $1.
wait_gone() {
    gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
    wait_until "$E2E_PATIENCE" gone "$1" || fail "$2"
}

# Starts the program, chooses Mare in the tree, goes into the sheet and opens the viewer on the
# sixth picture, all by keys.
open_by_keys() {
    start_on_drive "$fixture/c"
    wait_focus "$id" "the main window"

    # The tree has the keyboard: Down goes from Album to Mare, which fills the sheet.
    xdotool key Down
    wait_sheet_box ff00ff 500 "no thumbnail of Mare's first picture on the sheet"

    # Into the sheet on thumbnail 1; Right to 2, Down to 7 (five a row), Left to 6.
    xdotool key Tab Right Down Left Return
    zid=$(wait_window "Immagine n") || fail "no viewer after Return"
    wait_title "$zid" "Immagine n°   6   C:\\Mare\\p06.bmp"
}

# Under the window manager: then Esc, the popup menu and the show.
start_xvfb || exit 1
# The window manager, with a home of its own so that it reads and writes nothing of the user's.
HOME="$fixture/home" XDG_CONFIG_HOME="$fixture/home" openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until "$E2E_PATIENCE" wm_running || fail "openbox did not start"

open_by_keys
wait_focus "$zid" "the viewer"
xdotool key Escape
wait_gone "Immagine n" "Esc left the viewer open"
kill -0 "$pid" 2>/dev/null || fail "Esc in the viewer ended the program"
wait_focus "$id" "the main window after the viewer"

# The popup menu at the focused thumbnail: Esc closes it and nothing more.
xdotool key shift+F10
wait_window "Generale" >/dev/null || fail "no popup menu after Shift+F10"
xdotool key Escape
wait_gone "Generale" "Esc left the popup menu open"
kill -0 "$pid" 2>/dev/null || fail "the Esc that closed the popup menu ended the program"

# Its first item starts the show from picture 6.
xdotool key shift+F10
wait_window "Generale" >/dev/null || fail "no popup menu after Shift+F10"
xdotool key Down Return
zid=$(wait_window "Immagine n") || fail "no viewer after Ripetizione"
wait_title "$zid" "Immagine n°   6   C:\\Mare\\p06.bmp"
wait_title "$zid" "Immagine n°   7   C:\\Mare\\p07.bmp"
wait_focus "$zid" "the viewer of the show"
xdotool key Escape
wait_gone "Immagine n" "Esc left the show's viewer open"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the show"

kill "$pid"
wait "$pid" 2>/dev/null
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
stop_xvfb

# On the bare server the same keys open the viewer on the right picture. Esc is left out there:
# without a window manager the viewer does not take the keyboard yet, and Esc released in the
# main window ends the program.
start_xvfb || exit 1
open_by_keys
kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: the tree, Tab, the arrows, Return, Esc and Shift+F10 with its menu, by the keyboard alone; on the bare server up to the viewer"
