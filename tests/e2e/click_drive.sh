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

fixture=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$fixture"' EXIT
mkdir -p "$fixture/c/Album" "$fixture/fb"

# start_xvfb as it is, with the framebuffer file: the job it starts runs this function, which
# becomes the server itself, so that XVFB_PID stays the server's.
Xvfb() { exec /usr/bin/Xvfb "$@" -fbdir "$fixture/fb"; }

le32() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 24 & 255))
}
# A 32 x 24 BMP of 24 bits, every pixel magenta (blue, green, red: ff 00 ff).
magenta_bmp() {
    local w=32 h=24
    {
        printf "BM$(le32 $((54 + w * h * 3)))$(le32 0)$(le32 54)$(le32 40)$(le32 $w)$(le32 $h)"
        printf "\\x01\\x00\\x18\\x00$(le32 0)$(le32 $((w * h * 3)))$(le32 2835)$(le32 2835)"
        printf "$(le32 0)$(le32 0)"
        printf '\xff\x00\xff%.0s' $(seq $((w * h)))
    } >"$1"
}
for n in 1 2 3; do magenta_bmp "$fixture/c/p$n.bmp"; done

# The magenta pixels of the screen inside the rectangle x0 <= x < x1, y0 <= y < y1. The XWD
# header gives where the pixels begin and the length of a line; pixels are 32 bits, blue first.
magenta_pixels() {
    local fb="$fixture/fb/Xvfb_screen0"
    local header=($(od -An -v -tu1 -N100 "$fb"))
    be32() { echo $((header[$1] << 24 | header[$1 + 1] << 16 | header[$1 + 2] << 8 | header[$1 + 3])); }
    local start=$(($(be32 0) + $(be32 76) * 12)) line=$(be32 48)
    LC_ALL=C grep -aobP '\xff\x00\xff' "$fb" | awk -F: -v s="$start" -v l="$line" \
        -v x0="$1" -v x1="$2" -v y0="$3" -v y1="$4" '
        { o = $1 - s; if (o < 0 || o % 4) next; y = int(o / l); x = (o % l) / 4
          if (x >= x0 && x < x1 && y >= y0 && y < y1) n++ }
        END { print n + 0 }'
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
