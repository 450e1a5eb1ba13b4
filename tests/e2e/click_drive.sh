#!/usr/bin/env bash
# A click on the drive node shows the pictures of the drive's root. The program starts on a
# fixture drive C that holds three magenta pictures in its root and one folder, Album, which the
# start selects (node 4, below the drive node). Moving the selection up to the drive node with
# the keyboard raises NodeClick as a click on it does, and needs no guess at where the row is
# drawn. Xvfb keeps its screen in an XWD file (-fbdir), so the check needs no image tool: the
# magenta pixels inside the window, right of the tree, are counted before and after.
set -u
program=$1
here=$(dirname "$0")
. "$here/xvfb.bash"
. "$here/framebuffer.bash"

fixture=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$fixture"' EXIT
mkdir -p "$fixture/c/Album" "$fixture/fb"
FB_DIR="$fixture/fb"

# start_xvfb as it is, with the framebuffer file: the job it starts runs this function, which
# becomes the server itself, so that XVFB_PID stays the server's.
Xvfb() { exec /usr/bin/Xvfb "$@" -fbdir "$FB_DIR"; }

for n in 1 2 3; do colour_bmp "$fixture/c/p$n.bmp" 32 24 ff 00 ff; done

# The magenta pixels of the screen inside the rectangle x0 <= x < x1, y0 <= y < y1.
magenta_pixels() {
    local found
    found=($(colour_pixels ff 00 ff "$@"))
    echo "${found[0]}"
}

start_xvfb || exit 1
export QT_QPA_PLATFORM=xcb
VISTOLO_DRIVES="C=$fixture/c|SISTEMA" "$program" &
pid=$!

id=$(wait_window "Vistolo") || fail "no window titled Vistolo"
info=$(xwininfo -id "$id")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
w=$(awk '/Width:/ {print $2}' <<<"$info")
h=$(awk '/Height:/ {print $2}' <<<"$info")
# The tree takes the left third of the window; the sheet lies right of it.
sheet="$((x + w / 3)) $((x + w)) $y $((y + h))"
sleep 1
before=$(magenta_pixels $sheet)
[ "$before" -lt 100 ] || fail "$before magenta pixels before any click"

# Focus the tree by a click below its nodes, which selects nothing, then move up to the drive.
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool mousemove $((x + 60)) $((y + 300)) click 1
sleep 0.3
xdotool key Up

# Three thumbnails of 93 x 93 pixels: at least 3 x 6000 magenta pixels once they are all shown.
after=0
for _ in $(seq 1 100); do
    after=$(magenta_pixels $sheet)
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
