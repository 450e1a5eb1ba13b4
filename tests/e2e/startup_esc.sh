#!/usr/bin/env bash
# The program starts on a fixture drive table, shows its main window centred with a client area
# of 745 x 565 pixels (11175 x 8475 twips), and ends with exit code 0 when Esc is released (a
# press alone does nothing).
. "$(dirname "$0")/prelude.bash"
mkdir -p "$fixture/c/Documenti/Foto"
start_xvfb || exit 1

export QT_QPA_PLATFORM=xcb
VISTOLO_DRIVES="C=$fixture/c|SISTEMA" "$program" &
pid=$!

id=$(wait_window "Vistolo") || fail "no window titled Vistolo"
title=$(xdotool getwindowname "$id")
case "$title" in
" Vistolo                                  |"*"|") ;;
*) fail "title is '$title'" ;;
esac

window_geometry "$id"
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 745 ] && [ "$h" = 565 ] || fail "client area ${w}x${h}, not 745x565"
cx=$(((E2E_SCREEN_W - w) / 2))
cy=$(((E2E_SCREEN_H - h) / 2))
[ $((x - cx)) -ge -1 ] && [ $((x - cx)) -le 1 ] && [ $((y - cy)) -ge -1 ] && [ $((y - cy)) -le 1 ] ||
    fail "window at $x,$y, not centred at $cx,$cy"

xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool keydown Escape
# The program has read the press and goes on taking input: it answers the pings that follow it.
wait_input_read "$id" || fail "the program ended on the press of Esc"
kill -0 "$pid" 2>/dev/null || fail "the program ended on the press of Esc"
xdotool keyup Escape
wait_exit "$pid" || fail "the program did not end on the release of Esc"
code=$exit_code
[ "$code" = 0 ] || fail "exit code $code"
echo "ok: window $w x $h at $x,$y; Esc ended the program with code 0"
