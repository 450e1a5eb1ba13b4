#!/usr/bin/env bash
# The wheel over the sheet scrolls it. The fixture drive C holds 30 pictures in its root, the
# first magenta, the thirteenth (the first of the fourth row, four to a row beside the bar) green,
# the last cyan, the others yellow; the tree is moved up to the drive node with the keyboard,
# which fills the sheet as a click on it does. A notch down over the first thumbnail
# moves the sheet by the desktop's rows (three, without a desktop's setting), so the magenta
# thumbnail leaves the viewport's top and the fourth row takes the first one's place; a notch up
# brings it back to the very place it had.
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"

bmp24 "$fixture/c/p01.bmp" 64 48 ff00ff
bmp24 "$fixture/c/p02.bmp" 64 48 ffff00
for n in $(seq -w 3 29); do cp "$fixture/c/p02.bmp" "$fixture/c/p$n.bmp"; done
bmp24 "$fixture/c/p13.bmp" 64 48 00ff00
bmp24 "$fixture/c/p30.bmp" 64 48 00ffff

start_xvfb || exit 1
start_on_drive "$fixture/c"
show_drive_root
away="$((fx + 60)) $((fy + 300))" # over the tree, where the pointer hides nothing of the sheet

# The first thumbnail, magenta, right of the tree, at the sheet's top, where the fill keeps the
# sheet (every row it closes brings the sheet back to its top): a square, once it is drawn whole.
square() {
    wait_sheet_box ff00ff 5000 "no thumbnail of p01.bmp on the sheet"
    local w=$((box[3] - box[1])) h=$((box[4] - box[2]))
    [ "${box[0]}" = $((w * h)) ] && [ "$w" = "$h" ]
}
wait_until "$E2E_PATIENCE" square || fail "the thumbnail of p01.bmp is no square: ${box[*]}"
top=("${box[@]}")
mid="$(((top[1] + top[3]) / 2)) $(((top[2] + top[4]) / 2))"

# The fill has ended, but for its last step, once its last thumbnail is placed: then a notch down
# shows the last row, cyan (no row closes after it to bring the sheet back). Before, notches down
# are undone by the rows that close; they come until it shows. Then notches up bring the sheet
# back to its top, and whatever the fill had left to do is done before the notches that follow.
cyan=(0)
last_shown() {
    xdotool mousemove $mid click 5 mousemove $away
    cyan=($(screen_box 00ffff $sheet))
    [ "${cyan[0]}" -ge 5000 ]
}
wait_until "$E2E_PATIENCE" last_shown ||
    fail "the last thumbnail never came on the sheet (${cyan[0]} cyan pixels)"
at_top() {
    xdotool mousemove $mid click 4 mousemove $away
    box=($(screen_box ff00ff $sheet))
    [ "${box[*]}" = "${top[*]}" ]
}
wait_until "$E2E_PATIENCE" at_top ||
    fail "notches up bring the first thumbnail to ${box[*]}, not ${top[*]}"

yellow=($(screen_box ffff00 $sheet))
[ "${yellow[0]}" -ge 20000 ] || fail "only ${yellow[0]} yellow pixels on the sheet before the wheel"

xdotool mousemove $mid click 5 mousemove $away
gone=(1)
magenta_gone() {
    gone=($(screen_box ff00ff $sheet))
    [ "${gone[0]}" = 0 ]
}
wait_until "$E2E_PATIENCE" magenta_gone ||
    fail "after a notch down ${gone[0]} magenta pixels are still on the sheet"
after=($(screen_box ffff00 $sheet))
[ "${after[0]}" -ge 20000 ] || fail "only ${after[0]} yellow pixels on the sheet after the wheel"
# Three rows of 111 pixels (1665 twips) are 99 steps of the bar, 330 pixels: the fourth row
# now begins 3 pixels below where the first began, its first thumbnail, green, in the first one's
# column (two rows would leave it 2 pixels below the first's place, one row lower).
fourth=(0)
fourth_drawn() {
    fourth=($(screen_box 00ff00 $sheet))
    [ "${fourth[0]}" = "${top[0]}" ]
}
wait_until "$E2E_PATIENCE" fourth_drawn
shift=$((fourth[2] - top[2]))
[ "${fourth[0]}" = "${top[0]}" ] && [ "${fourth[1]}" = "${top[1]}" ] && [ "$shift" = 3 ] ||
    fail "the fourth row's first thumbnail is at ${fourth[*]}, not 3 pixels below ${top[*]}"

# A notch up; the pointer, which the server draws into its screen, goes back over the tree where
# it was when the thumbnail was measured.
xdotool mousemove $mid click 4 mousemove $away
back=(0)
magenta_back() {
    back=($(screen_box ff00ff $sheet))
    [ "${back[0]}" = "${top[0]}" ]
}
wait_until "$E2E_PATIENCE" magenta_back
[ "${back[*]}" = "${top[*]}" ] ||
    fail "after a notch up the magenta thumbnail is at ${back[*]}, not ${top[*]}"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok: a notch down took the first row (${top[*]}) out of the viewport, a notch up brought" \
    "it back"
