#!/usr/bin/env bash
# An arrow key held in the folder tree: the program starts on a fixture drive C with one folder,
# grande, of 3,000 folders, which the start selects. Right opens it; then 3,000 presses of Down,
# one every millisecond or two, walk the selection over its folders to the last one, each press
# a folder click. The program must still run with a small stack, show the last folder's three
# magenta pictures and nothing of the cyan ones that the folders on the way hold, and end with
# code 0 on Esc.
. "$(dirname "$0")/prelude.bash"
pid=
at_exit '[ -n "$pid" ] && kill "$pid" 2>/dev/null'
bmp24 "$fixture/magenta.bmp" 32 24 ff00ff
bmp24 "$fixture/cyan.bmp" 32 24 00ffff
# Every folder holds eight cyan pictures (links to one file, made by perl in one process), so
# that each fill takes longer than the key's repeat: each press comes while the fill of the
# folder before still runs. The last folder holds three magenta ones.
perl -e 'my ($root, $cyan) = @ARGV; mkdir "$root/c"; mkdir "$root/c/grande";
    for my $i (0 .. 2998) { my $d = sprintf "%s/c/grande/d%04d", $root, $i; mkdir $d or die;
        link $cyan, "$d/p$_.bmp" or die for 1 .. 8 }' "$fixture" "$fixture/cyan.bmp" ||
    fail "could not make the fixture"
mkdir "$fixture/c/grande/d2999"
for n in 1 2 3; do cp "$fixture/magenta.bmp" "$fixture/c/grande/d2999/p$n.bmp"; done
export E2E_FBDIR="$fixture/fb"
mkdir -p "$E2E_FBDIR"

start_xvfb || exit 1
# The start builds the tree with grande's folders in it, closed.
start_on_drive "$fixture/c"

# Focus the tree by a click below its nodes, which selects nothing; open grande. The server hands
# the program the click, Right and the presses in this order: the presses move over grande's
# folders, there since the start, whatever Right loads below them meanwhile.
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool mousemove $((fx + 60)) $((fy + fh - 40)) click 1
xdotool key Right
start=$(date +%s%N)
xdotool key --delay 1 --repeat 3000 Down
end=$(date +%s%N)
ended() {
    wait "$pid"
    fail "the program ended $1 (exit status $?)"
}
kill -0 "$pid" 2>/dev/null || ended "while the key was held"
# The stack's high-water mark: a fill run inside the yield of the one before for every press
# would take megabytes (and past 8 MB end the program).
stack=$(awk '/^VmStk:/ {print $2}' "/proc/$(program_process "$pid")/status")
[ "$stack" -lt 1024 ] || fail "the stack grew to $stack kB while the key was held"

# Three thumbnails of 93 x 93 pixels: at least 3 x 6000 magenta pixels once they are all shown.
magenta=0
last_folder_shown() {
    magenta=$(screen_pixels ff00ff $sheet)
    [ "$magenta" -ge 18000 ]
}
wait_until "$E2E_PATIENCE" last_folder_shown
cyan=$(screen_pixels 00ffff $sheet)
kill -0 "$pid" 2>/dev/null || ended "after the key was held"
[ "$magenta" -ge 18000 ] || fail "only $magenta magenta pixels in the sheet: not the last folder"
[ "$cyan" -lt 100 ] || fail "$cyan cyan pixels in the sheet: a folder passed on the way shows"

xdotool key Escape
wait_exit "$pid" || fail "the program did not end on Esc"
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "ok: 3000 presses of Down in $(((end - start) / 1000000)) ms, stack $stack kB; the last" \
    "folder shown ($magenta magenta pixels, $cyan cyan)"
