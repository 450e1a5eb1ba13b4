#!/usr/bin/env bash
# The access box ("Omöjligt att komma åt", for a folder that is gone when its node is clicked)
# takes the keyboard when it opens; Esc closes it (Cancel) and nothing else: the main window
# gets the keyboard back and ends the program only on an Esc of its own. The fixture drive C
# holds a picture and the folder Album, which the start selects; the selection goes up to the
# drive node, Album is removed, and the selection goes down to its node again.
# Runs on the bare X server and, with E2E_WM set, under a window manager (tests/CMakeLists.txt).
# e2e-window-managers: openbox
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
bmp24 "$fixture/c/p1.bmp" 64 48 ff00ff

start_program_of_wm_test
show_drive_root
wait_sheet_box ff00ff 2000 "no thumbnail of p1.bmp on the sheet"

wait_focus() {
    has_focus() { [ "$(focused_window)" = "$1" ]; }
    wait_until "$E2E_PATIENCE" has_focus "$1" ||
        fail "$2 (the keyboard is in window $(focused_window), not $1)"
}

rm -rf "$fixture/c/Album"
xdotool key Down
bid=$(wait_window "^Vistolo$") || fail "no access box for the folder that is gone"
wait_focus "$bid" "the access box did not take the keyboard"
xdotool key Escape
box_gone() { ! xdotool search --onlyvisible --name "^Vistolo$" >/dev/null 2>&1; }
wait_until "$E2E_PATIENCE" box_gone || fail "Esc left the access box open"
wait_focus "$id" "the main window did not get the keyboard back after the access box"
kill -0 "$pid" 2>/dev/null || fail "the program ended on the Esc that closed the access box"
xdotool key Escape
wait_exit "$pid" || fail "Esc in the main window did not end the program"
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "ok: the access box took the keyboard and Esc closed it alone (${E2E_WM:-no window manager})"
