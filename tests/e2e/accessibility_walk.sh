#!/usr/bin/env bash
# A walk of everything a screen reader can reach in the running program, through the
# accessibility bus (AT-SPI), at each moment a user meets: the start, a filled sheet, the popup
# menu of a thumbnail, the interval box and the access box; every object is listed and none may
# be unnamed; the tree holds its folders and no header. Tab into the sheet must land on the focused
# thumbnail, Shift+Tab back on the focused folder, and the menu's items must be
# read with the one under the keyboard focused. accessibility_walk.py starts the buses, reads the
# program and ends them; this script gives it a private X server.
. "$(dirname "$0")/prelude.bash"
mkdir "$fixture/c/Album"
mkdir -m 700 "$fixture/run"
bmp24 "$fixture/c/p1.bmp" 32 24 ff0000
bmp24 "$fixture/c/p2.bmp" 32 24 00ff00
bmp24 "$fixture/c/p3.bmp" 32 24 0000ff

start_xvfb || exit 1
/usr/bin/python3 "${WALK:-$here/accessibility_walk.py}" "$program" "$fixture"
