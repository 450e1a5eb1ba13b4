#!/usr/bin/env bash
# A click on the drive node shows the pictures of the drive's root. The program starts on a
# fixture drive C that holds three magenta pictures in its root and one folder, Album, which the
# start selects (node 4, below the drive node). Moving the selection up to the drive node with
# the keyboard raises NodeClick as a click on it does, and needs no guess at where the row is
# drawn. The magenta pixels inside the window, right of the tree, are counted before and after.
set -u
program=$1
here=$(dirname "$0")
. "$here/xvfb.bash"
. "$here/pictures.bash"

fixture=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$fixture"' EXIT
mkdir -p "$fixture/c/Album" "$fixture/fb"
export E2E_FBDIR="$fixture/fb"
for n in 1 2 3; do bmp24 "$fixture/c/p$n.bmp" 32 24 ff00ff; done

start_xvfb || exit 1
# The tree takes the left third of the window; the sheet lies right of it.
start_on_drive "$fixture/c"
sleep 1
before=$(screen_pixels ff00ff $sheet)
[ "$before" -lt 100 ] || fail "$before magenta pixels before any click"

show_drive_root

# Three thumbnails of 93 x 93 pixels: at least 3 x 6000 magenta pixels once they are all shown.
after=0
for _ in $(seq 1 100); do
    after=$(screen_pixels ff00ff $sheet)
    [ "$after" -ge 18000 ] && break
    sleep 0.1
done
[ "$after" -ge 18000 ] || fail "only $after magenta pixels in the sheet after the click on C"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

xdotool key Escape
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && kill "$pid"
wait "$pid"
echo "ok: $after magenta pixels in the sheet after the click on the drive (before: $before)"
