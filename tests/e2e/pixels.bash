# Helpers for the end-to-end tests that look at the screen: pictures of one colour, and the count
# of a colour's pixels in a rectangle of the screen. Xvfb keeps its screen in an XWD file
# (-fbdir), so the check needs no image tool. Sourced after xvfb.bash; call use_framebuffer
# before start_xvfb.

# start_xvfb as it is, with the screen kept in the folder: the job it starts runs this function,
# which becomes the server itself, so that XVFB_PID stays the server's.
use_framebuffer() {
    E2E_FB_DIR=$1
    mkdir -p "$E2E_FB_DIR"
    Xvfb() { exec /usr/bin/Xvfb "$@" -fbdir "$E2E_FB_DIR"; }
}

le32() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 24 & 255))
}

# A 32 x 24 BMP of 24 bits, every pixel of one colour, given as its blue, green and red bytes in
# hex: colour_bmp FILE ff 00 ff is magenta.
colour_bmp() {
    local w=32 h=24 pixel="\\x$2\\x$3\\x$4"
    {
        printf "BM$(le32 $((54 + w * h * 3)))$(le32 0)$(le32 54)$(le32 40)$(le32 $w)$(le32 $h)"
        printf "\\x01\\x00\\x18\\x00$(le32 0)$(le32 $((w * h * 3)))$(le32 2835)$(le32 2835)"
        printf "$(le32 0)$(le32 0)"
        printf "$pixel%.0s" $(seq $((w * h)))
    } >"$1"
}

# The pixels of a colour (blue, green and red bytes in hex) on the screen inside the rectangle
# x0 <= x < x1, y0 <= y < y1: colour_pixels ff 00 ff x0 x1 y0 y1. The XWD header gives where the
# pixels begin and the length of a line; pixels are 32 bits, blue first.
colour_pixels() {
    local fb="$E2E_FB_DIR/Xvfb_screen0"
    local header=($(od -An -v -tu1 -N100 "$fb"))
    be32() { echo $((header[$1] << 24 | header[$1 + 1] << 16 | header[$1 + 2] << 8 | header[$1 + 3])); }
    local start=$(($(be32 0) + $(be32 76) * 12)) line=$(be32 48)
    LC_ALL=C grep -aobP "\\x$1\\x$2\\x$3" "$fb" | awk -F: -v s="$start" -v l="$line" \
        -v x0="$4" -v x1="$5" -v y0="$6" -v y1="$7" '
        { o = $1 - s; if (o < 0 || o % 4) next; y = int(o / l); x = (o % l) / 4
          if (x >= x0 && x < x1 && y >= y0 && y < y1) n++ }
        END { print n + 0 }'
}
