#!/usr/bin/env bash
# Every window on the screen on Wayland, where the compositor keeps a strip of the screen for its
# panel: weston's headless compositor (1280 x 1024, its panel along the top), the program started
# on a picture so that the main window and the viewer both show. Natively and through XWayland,
# the places of the windows are read from the compositor's own scene graph (weston-debug): the
# viewer's frame lies wholly in the area the panel leaves, and so does the main window. Through
# XWayland, where the program places its windows, the main window is centred on the screen. A
# screenshot of each is saved (weston-screenshooter) beside the other end-to-end pictures.
set -u
program=$1
screenshots=${3:-}
here=$(dirname "$0")
. "$here/xvfb.bash"
. "$here/pictures.bash"
. "$here/weston.bash"

work=$(mktemp -d)
private_session || exit 1
trap 'stop_program; stop_weston; stop_xvfb; rm -rf "$work"' EXIT
mkdir -p "$work/c/Album" "$work/run"
chmod 700 "$work/run"
bmp24 "$work/c/Album/p1.bmp" 320 240 ff00ff
export XDG_RUNTIME_DIR="$work/run" XDG_SESSION_TYPE=wayland WESTON_SOCKET=vistolo-places
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
screen_w=1280 screen_h=1024 # as start_weston makes it

# The scene graph's rectangle "x0 y0 x1 y1" of the view whose line matches $1: with $2 "whole"
# the whole view (a window that draws its own frame), with "opaque" what weston says is opaque
# in it (a frame that weston draws round an X window has a shadow round it).
view_rect() {
    WAYLAND_DISPLAY=$WESTON_SOCKET timeout 5 weston-debug scene-graph 2>/dev/null |
        awk -v pattern="$1" -v part="$2" '
            /View [0-9]+ \(/ { inview = ($0 ~ pattern); next }
            inview && part == "whole" && /position:/ { print; exit }
            inview && part == "opaque" && /opaque: \(/ { print; exit }
            inview && /outputs:/ { inview = 0 }' |
        grep -o -- '-\?[0-9]\+' | tr '\n' ' '
}
# Waits until both windows are in the scene graph, at the same places at two readings in a row;
# sets panel, main and viewer to their rectangles ($1 the run's name, $2 the part of a view).
read_places() {
    local before=""
    settled() {
        panel=$(view_rect 'panel for output' whole)
        main=$(view_rect "top-level window ' Vistolo" "$2")
        viewer=$(view_rect "top-level window 'Immagine n" "$2")
        local now="$panel/$main/$viewer"
        [ -n "$main" ] && [ -n "$viewer" ] && [ -n "$panel" ] && [ "$now" = "$before" ] && return 0
        before=$now
        return 1
    }
    wait_until "$E2E_PATIENCE" settled "$@" || fail "$1: the windows are not all there (panel" \
        "'$panel', main '$main', viewer '$viewer'): $(tail -n 5 "$work/$1.err")"
}
# inside NAME "x0 y0 x1 y1": fails unless the rectangle lies in the area the panel leaves.
inside() {
    local r=($2) p=($panel)
    ((r[0] >= 0 && r[1] >= p[3] && r[2] <= screen_w && r[3] <= screen_h)) ||
        fail "$1 lies at ${r[*]}, outside the area 0 ${p[3]} $screen_w $screen_h"
}
# Waits until weston's panel is in the scene graph: its shell starts the panel once the compositor
# listens, and a program started before it would be told a screen with no panel.
wait_panel() {
    _panel_shown() { [ -n "$(view_rect 'panel for output' whole)" ]; }
    wait_until "$E2E_PATIENCE" _panel_shown ||
        fail "weston shows no panel: $(tail -n 5 "$work/weston.log")"
}
screenshot() {
    [ -n "$screenshots" ] || return 0
    mkdir -p "$screenshots" "$work/shot"
    (cd "$work/shot" && WAYLAND_DISPLAY=$WESTON_SOCKET timeout 10 weston-screenshooter) &&
        mv "$work/shot"/wayland-screenshot-*.png "$screenshots/$1.png" ||
        fail "no screenshot of $1"
}

# Its debugging protocols on: the scene graph, the screenshots.
start_weston --debug
wait_panel
WAYLAND_DISPLAY=$WESTON_SOCKET VISTOLO_DRIVES="C=$work/c|SISTEMA" "$program" \
    "$work/c/Album/p1.bmp" 2>"$work/native.err" &
pid=$!
read_places native whole
inside "natively, the viewer" "$viewer"
inside "natively, the main window" "$main"
native="main $main, viewer $viewer"
screenshot wayland-native
stop_program
stop_weston

rm -f "$work/weston.log"
start_weston --debug --xwayland
wait_xwayland
wait_panel
DISPLAY=$display WAYLAND_DISPLAY=$WESTON_SOCKET VISTOLO_DRIVES="C=$work/c|SISTEMA" "$program" \
    "$work/c/Album/p1.bmp" 2>"$work/xwayland.err" &
pid=$!
read_places xwayland opaque
inside "through XWayland, the viewer" "$viewer"
inside "through XWayland, the main window" "$main"
# The main window, placed by the program, in the middle of the screen, within a frame's width:
# weston tells nothing of its frame before it draws it, and puts the frame where the program asked
# for the window.
m=($main)
((${m[0]} + ${m[2]} - screen_w <= 16 && screen_w - ${m[0]} - ${m[2]} <= 16)) ||
    fail "through XWayland the main window at ${m[*]} is not centred across the screen"
((${m[1]} + ${m[3]} - screen_h <= 60 && screen_h - ${m[1]} - ${m[3]} <= 60)) ||
    fail "through XWayland the main window at ${m[*]} is not centred down the screen"
screenshot wayland-xwayland
stop_program
echo "ok: panel ${panel}; natively $native; through XWayland ($display) main $main, viewer $viewer"
