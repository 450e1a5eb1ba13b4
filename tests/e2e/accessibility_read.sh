#!/usr/bin/env bash
# A screen reader's view of the running program: the tree's nodes and, after a click on the
# drive node where the tree is read to have it, the captions and thumbnails of the drive's three
# pictures, each with its place on the screen, read through the accessibility bus (AT-SPI) and
# checked against the screen; each caption the label of its thumbnail, Tab and Right moving the
# focus from thumbnail to thumbnail, and a thumbnail's press opening the viewer on it.
# accessibility_read.py starts a private session bus and the accessibility bus for the program,
# reads it, and ends them; this script gives it a private X server that keeps its screen in a
# file (-fbdir).
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
mkdir -m 700 "$fixture/run"

# Three 32 x 24 pictures of 24-bit BMP, all red, all green and all blue.
/usr/bin/python3 - "$fixture/c" <<'PY'
import struct, sys
for n, (r, g, b) in enumerate([(255, 0, 0), (0, 255, 0), (0, 0, 255)], 1):
    w, h = 32, 24
    pixels = bytes([b, g, r]) * w * h  # rows of 96 bytes need no padding
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open("%s/p%d.bmp" % (sys.argv[1], n), "wb") as f:
        f.write(header + info + pixels)
PY

export E2E_FBDIR="$fixture/fb"
start_xvfb || exit 1
/usr/bin/python3 "$here/accessibility_read.py" "$program" "$fixture" "$fixture/fb/Xvfb_screen0"
