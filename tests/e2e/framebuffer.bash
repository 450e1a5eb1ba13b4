# Helpers for the end-to-end tests that look at what is on the screen: picture files of one
# colour, and the pixels of a colour in Xvfb's framebuffer file. Xvfb keeps its screen in an XWD
# file (-fbdir), so the checks need no image tool. Sourced after xvfb.bash; FB_DIR names the
# folder given to Xvfb's -fbdir.

le32() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 24 & 255))
}

# A BMP of 24 bits, every pixel of one colour: file width height blue green red (two hex digits
# each).
colour_bmp() {
    local file=$1 w=$2 h=$3 b=$4 g=$5 r=$6
    {
        printf "BM$(le32 $((54 + w * h * 3)))$(le32 0)$(le32 54)$(le32 40)$(le32 $w)$(le32 $h)"
        printf "\\x01\\x00\\x18\\x00$(le32 0)$(le32 $((w * h * 3)))$(le32 2835)$(le32 2835)"
        printf "$(le32 0)$(le32 0)"
        printf "\\x$b\\x$g\\x$r%.0s" $(seq $((w * h)))
    } >"$file"
}

# The pixels of a colour (blue green red, as in colour_bmp) inside x0 <= x < x1, y0 <= y < y1:
# prints their count and their bounding box, "n x0 y0 x1 y1" (x1 and y1 past the last pixel).
# The XWD header gives where the pixels begin and the length of a line; pixels are 32 bits,
# blue first.
colour_pixels() {
    local b=$1 g=$2 r=$3
    shift 3
    local fb="$FB_DIR/Xvfb_screen0"
    local header=($(od -An -v -tu1 -N100 "$fb"))
    be32() { echo $((header[$1] << 24 | header[$1 + 1] << 16 | header[$1 + 2] << 8 | header[$1 + 3])); }
    local start=$(($(be32 0) + $(be32 76) * 12)) line=$(be32 48)
    LC_ALL=C grep -aobP "\\x$b\\x$g\\x$r" "$fb" | awk -F: -v s="$start" -v l="$line" \
        -v x0="$1" -v x1="$2" -v y0="$3" -v y1="$4" '
        BEGIN { minx = miny = 1e9; maxx = maxy = -1 }
        { o = $1 - s; if (o < 0 || o % 4) next; y = int(o / l); x = (o % l) / 4
          if (x >= x0 && x < x1 && y >= y0 && y < y1) {
              n++; if (x < minx) minx = x; if (y < miny) miny = y
              if (x > maxx) maxx = x; if (y > maxy) maxy = y } }
        END { if (n) print n, minx, miny, maxx + 1, maxy + 1; else print 0, 0, 0, 0, 0 }'
}

# Geometry of a window from xwininfo: sets WIN_X WIN_Y WIN_W WIN_H (the client area).
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    WIN_X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    WIN_Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    WIN_W=$(awk '/Width:/ {print $2}' <<<"$info")
    WIN_H=$(awk '/Height:/ {print $2}' <<<"$info")
}
