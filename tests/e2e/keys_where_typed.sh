#!/usr/bin/env bash
# Keys go where the user types them. The viewer takes the keyboard when it opens, Esc over it
# closes only the viewer, and closing it gives the keyboard back to the main window; Esc that
# dismisses the popup menu, or closes the interval box, closes only them; a key typed into the
# main window while the interval box is open does nothing there; Esc over the slideshow's viewer
# ends the show and leaves the program running; at last Esc in the main window ends the program
# with code 0. Each step is followed by one that the program must answer (a window that opens,
# the keyboard that moves), so a program that ended on an earlier key fails there.
# Runs on the bare X server and, with E2E_WM set, under a window manager (tests/CMakeLists.txt).
# e2e-window-managers: openbox openbox-mouse
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"

bmp24 "$fixture/c/p1.bmp" 64 48 ff00ff
bmp24 "$fixture/c/p2.bmp" 64 48 ffff00
bmp24 "$fixture/c/p3.bmp" 64 48 00ff00

start_program_of_wm_test
show_drive_root
wait_sheet_box ff00ff 2000 "no thumbnail of p1.bmp on the sheet"
tx=$(((box[1] + box[3]) / 2)) ty=$(((box[2] + box[4]) / 2))
# Over the viewer, away from the main window's thumbnails.
mid_x=$((E2E_SCREEN_W / 2)) mid_y=$((E2E_SCREEN_H - 40))

alive() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $*"
}

# Waits until the window $1 has the keyboard; fails with $2.
wait_focus() {
    has_focus() { [ "$(focused_window)" = "$1" ]; }
    wait_until "$E2E_PATIENCE" has_focus "$1" ||
        fail "$2 (the keyboard is in window $(focused_window), not $1)"
}

# Waits until no window named $1 is shown; fails with $2.
wait_gone() {
    none_named() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
    wait_until "$E2E_PATIENCE" none_named "$1" || fail "$2"
}

open_viewer() {
    xdotool mousemove "$tx" "$ty" click 1
    zid=$(wait_window "Immagine n") || fail "no viewer after a click on the thumbnail ($1)"
}

# The popup menu's window, once it shows; its items are chosen with the keyboard.
open_menu() {
    xdotool mousemove "$tx" "$ty" click 3
    wait_window "^Generale$" >/dev/null || fail "no popup menu after a right click ($1)"
}

# The viewer takes the keyboard when it opens; Esc typed over it closes the viewer alone.
open_viewer "first opening"
wait_focus "$zid" "the viewer did not take the keyboard when it opened"
xdotool mousemove "$mid_x" "$mid_y" key Escape
wait_gone "Immagine n" "Esc over the viewer left it open"
wait_focus "$id" "closing the viewer did not give the keyboard back to the main window"
alive "on Esc over the viewer"

# A second opening takes the keyboard as well; so does a thumbnail click that brings the open
# viewer forward again, after the main window was raised over it and took the keyboard.
open_viewer "second opening"
wait_focus "$zid" "the viewer did not take the keyboard at its second opening"
xdotool windowraise "$id"
xdotool windowfocus "$id"
wait_focus "$id" "the main window did not take the keyboard"
open_viewer "brought forward"
wait_focus "$zid" "the viewer brought forward by a click did not take the keyboard"
xdotool mousemove "$mid_x" "$mid_y" key Escape
wait_gone "Immagine n" "Esc over the viewer left it open at its second opening"
wait_focus "$id" "the keyboard did not come back to the main window"

# Esc that dismisses the popup menu is no Esc of the main window.
open_menu "to dismiss it"
xdotool key Escape
wait_gone "^Generale$" "Esc left the popup menu open"
open_viewer "after the popup menu was dismissed by Esc"
xdotool key Escape
wait_gone "Immagine n" "Esc left the viewer open after the menu"
wait_focus "$id" "the keyboard did not come back to the main window after the menu"

# The interval box ("Tempo di ripetizione") takes the keyboard and keeps it while it is open,
# also when the main window is clicked; Esc in the box closes the box alone.
open_menu "for the interval"
xdotool key Down Down Return
bid=$(wait_window "^Vistolo$") || fail "no interval box"
wait_focus "$bid" "the interval box did not take the keyboard"
# A click on the main window, as a user who wants to type there: the box keeps the keyboard.
xdotool mousemove "$((fx + 20))" "$((fy + fh - 20))" click 1
wait_focus "$bid" "the interval box let the main window take the keyboard"
xdotool key Escape
wait_gone "^Vistolo$" "Esc in the interval box left it open"
wait_focus "$id" "closing the interval box did not give the keyboard back to the main window"
alive "on Esc in the interval box"
open_viewer "after the interval box"
wait_focus "$zid" "the viewer did not take the keyboard after the interval box"
xdotool key Escape
wait_gone "Immagine n" "Esc left the viewer open after the interval box"
wait_focus "$id" "the keyboard did not come back to the main window after the interval box"

# The slideshow: its viewer has the keyboard, and Esc over it ends the show alone.
open_menu "for the slideshow"
xdotool key Down Return
zid=$(wait_window "Immagine n") || fail "no viewer after Ripetizione"
wait_focus "$zid" "the slideshow's viewer did not take the keyboard"
second_shown() {
    [ "$(xdotool getwindowname "$zid" 2>/dev/null)" = "Immagine n°   2   C:\\p2.bmp" ]
}
wait_until "$E2E_PATIENCE" second_shown
xdotool mousemove "$mid_x" "$mid_y" key Escape
wait_gone "Immagine n" "Esc over the slideshow's viewer left it open"
wait_focus "$id" "the keyboard did not come back to the main window after the show"
alive "on Esc over the slideshow's viewer"

# At last Esc in the main window ends the program, with code 0.
xdotool key Escape
wait_exit "$pid" || fail "Esc in the main window did not end the program"
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "ok: the keys went where they were typed (${E2E_WM:-no window manager})"
