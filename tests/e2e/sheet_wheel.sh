#!/usr/bin/env bash
# The wheel over the sheet scrolls it. The fixture drive C holds 30 pictures in its root, the
# first magenta, the others yellow; the tree is moved up to the drive node with the keyboard,
# which fills the sheet as a click on it does. A notch down over the first thumbnail moves the
# sheet by the desktop's rows (three, without a desktop's setting), so the magenta thumbnail
# leaves the viewport's top and the fourth row takes the first one's place; a notch up brings it
# back to the very place it had.
set -u
program=$1
here=$(dirname "$0")
. "$here/xvfb.bash"
. "$here/pictures.bash"

fixture=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$fixture"' EXIT
mkdir -p "$fixture/c/Album" "$fixture/fb"
export E2E_FBDIR="$fixture/fb"

bmp24 "$fixture/c/p01.bmp" 64 48 ff00ff
for n in $(seq -w 2 30); do bmp24 "$fixture/c/p$n.bmp" 64 48 ffff00; done

start_xvfb || exit 1
start_on_drive "$fixture/c"
show_drive_root

# The first thumbnail, magenta, right of the tree; the fill then runs to its end (every row it
# closes brings the sheet back to its top).
wait_sheet_box ff00ff 5000 "no thumbnail of p01.bmp on the sheet"
sleep 2
box=($(screen_box ff00ff $sheet))
yellow=($(screen_box ffff00 $sheet))
[ "${yellow[0]}" -ge 20000 ] || fail "only ${yellow[0]} yellow pixels on the sheet before the wheel"

xdotool mousemove $(((box[1] + box[3]) / 2)) $(((box[2] + box[4]) / 2)) click 5
gone=(1)
for _ in $(seq 1 50); do
    gone=($(screen_box ff00ff $sheet))
    [ "${gone[0]}" = 0 ] && break
    sleep 0.1
done
[ "${gone[0]}" = 0 ] || fail "after a notch down ${gone[0]} magenta pixels are still on the sheet"
after=($(screen_box ffff00 $sheet))
[ "${after[0]}" -ge 20000 ] || fail "only ${after[0]} yellow pixels on the sheet after the wheel"
# Three rows of 111 pixels (1665 twips) are 99 steps of the bar, 330 pixels: the fourth row
# now begins 3 pixels below where the first began.
shift=$((after[2] - box[2]))
[ "$shift" -ge 2 ] && [ "$shift" -le 4 ] ||
    fail "the yellow thumbnails begin at ${after[2]}, not 3 pixels below ${box[2]}"

# The pointer, which the server draws into its screen, goes back over the tree where it was
# when the thumbnail was measured.
xdotool click 4 mousemove $((fx + 60)) $((fy + 300))
back=(0)
for _ in $(seq 1 50); do
    back=($(screen_box ff00ff $sheet))
    [ "${back[0]}" = "${box[0]}" ] && break
    sleep 0.1
done
[ "${back[*]}" = "${box[*]}" ] || fail "after a notch up the magenta thumbnail is at ${back[*]}, not ${box[*]}"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: a notch down took the first row (${box[*]}) out of the viewport, a notch up brought it back"
