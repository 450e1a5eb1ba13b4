#!/usr/bin/env bash
# The command line of the real program: --help and --version answer without a display; a folder
# starts with its pictures shown (here four levels down, below what the start loads); a picture
# does the same for its folder; a path that names nothing starts as designed and says why on
# standard error. The main window with the folder shown is saved for the user guide.
. "$(dirname "$0")/prelude.bash"
export XDG_RUNTIME_DIR="$fixture/run"
mkdir -p "$fixture/c/Documenti/Lavoro" "$fixture/c/Musica"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
album="$fixture/c/Documenti/Foto/2024/Estate"
mkdir -p "$album/Mare" "$fixture/c/Documenti/Foto/2023"
i=0
for colour in ff00ff 3080d0 e0a020 40a040 c04040 8060c0; do
    i=$((i + 1))
    bmp24 "$album/foto$i.bmp" 64 48 "$colour"
done
export VISTOLO_DRIVES="C=$fixture/c|SISTEMA"

# Without a display: the answers come before the toolkit starts.
help=$(env -u DISPLAY "$program" --help) || fail "--help ended with $?"
grep -q '^Usage: vistolo \[FOLDER | PICTURE\]' <<<"$help" || fail "--help printed: $help"
version=$(env -u DISPLAY "$program" --version) || fail "--version ended with $?"
[ "$version" = "vistolo 0.1" ] || fail "--version printed '$version'"

start_xvfb || exit 1
export QT_QPA_PLATFORM=xcb

# Starts the program with the arguments given, its standard error into $fixture/err; waits for
# its window and sets pid, id and the rectangles of the tree and of the sheet (right of it).
start() {
    "$program" "$@" 2>"$fixture/err" &
    pid=$!
    id=$(wait_window "Vistolo") || fail "no window titled Vistolo for $*"
    window_geometry "$id"
    tree="$win_x $((win_x + win_w / 3)) $win_y $((win_y + win_h))"
    sheet="$((win_x + win_w / 3)) $((win_x + win_w)) $win_y $((win_y + win_h))"
}
end() {
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key Escape
    wait_exit "$pid" || fail "the program did not end on Esc"
    code=$exit_code
    [ "$code" = 0 ] || fail "exit code $code"
}
said() { grep '^vistolo:' "$fixture/err"; }

# A folder: its six thumbnails, each of its own colour (a 64 x 48 picture in a 91-pixel box).
start "$album"
for colour in ff00ff 3080d0 e0a020 40a040 c04040 8060c0; do
    wait_sheet_box "$colour" 3000 "no thumbnail of colour $colour in the sheet"
done
[ -z "$(said)" ] || fail "a folder made it say: $(said)"
if [ -n "$screenshot" ] && [ -n "$shots" ]; then
    mkdir -p "$shots"
    "$screenshot" "$id" "$shots/main-window.png" || fail "no screenshot"
fi
end

# A picture: its folder shown as for the folder (the viewer, 99 % of the screen, covers it), and
# the viewer open on it, showing it (64 x 48 at its natural size).
start "$album/foto1.bmp"
zid=$(wait_window "Immagine n") || fail "no viewer for a picture"
[ -z "$(said)" ] || fail "a picture made it say: $(said)"
title=$(xdotool getwindowname "$zid")
[ "$title" = "Immagine n°   1   C:\\Documenti\\Foto\\2024\\Estate\\foto1.bmp" ] ||
    fail "the viewer is titled '$title'"
# The pointer, which the server draws into its screen, out of the way.
xdotool mousemove 0 0
window_geometry "$zid"
viewer_sheet="$win_x $((win_x + win_w)) $win_y $((win_y + win_h))"
shown=(0)
picture_shown() {
    shown=($(screen_box ff00ff $viewer_sheet))
    [ "${shown[0]}" -ge 3072 ]
}
wait_until "$E2E_PATIENCE" picture_shown || fail "the viewer shows ${shown[0]} magenta pixels"
if [ -n "$screenshot" ] && [ -n "$shots" ]; then
    "$screenshot" "$zid" "$shots/viewer.png" || fail "no screenshot of the viewer"
fi
end

# A path that names nothing: the start as designed, no folder shown, and why. Once it has said
# why and reads its input, the program has done all it does for the command line.
start "$fixture/c/manca"
wait_tree_drawn $tree
wait_until "$E2E_PATIENCE" said >/dev/null || fail "for a missing path it said nothing"
wait_input_read "$id" || fail "the program does not answer after a missing path"
[ "$(screen_pixels ff00ff $sheet)" -lt 100 ] || fail "a sheet is shown for a missing path"
grep -qxF "vistolo: $fixture/c/manca: no such file or folder" "$fixture/err" ||
    fail "for a missing path it said: $(cat "$fixture/err")"
end

echo "ok: --help, --version, a folder, a picture and a missing path"
