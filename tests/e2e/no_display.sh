#!/usr/bin/env bash
# Without a display the program says so in one line on standard error and ends with exit code 1:
# no abort, and no core file even where core dumps are on (it runs in a folder of its own with
# the core size unlimited). --help and --version still answer, a wrong argument gets its
# complaint and code 2. A program whose data folder is missing says the same without a display,
# and on a display shows the error box, then ends with code 1.
set -u
program=$(realpath "$1")
here=$(dirname "$0")
. "$here/xvfb.bash"

work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/c" "$work/alone"
chmod 700 "$work/run"
# The program alone, away from the build's data folder.
cp "$program" "$work/alone/vistolo"
cd "$work/run" || exit 1
ulimit -c unlimited

# run NAME PROGRAM ARGS...: sets out, err and code of a run without any display.
run() {
    local name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/run" \
        VISTOLO_DRIVES="C=$work/c" "$@" >"$work/$name.out" 2>"$work/$name.err"
    code=$?
    out=$(cat "$work/$name.out") err=$(cat "$work/$name.err")
}

no_display="vistolo: cannot open a display: no X server answers at DISPLAY and no Wayland compositor is found"
for case in plain:"$program" alone:"$work/alone/vistolo"; do
    run "${case%%:*}" "${case#*:}"
    [ "$code" = 1 ] || fail "${case%%:*}: exit code $code without a display, not 1 ($err)"
    [ "$err" = "$no_display" ] || fail "${case%%:*}: said '$err' without a display"
done
run gone env DISPLAY=:$((RANDOM % 1000 + 3000)) "$program"
[ "$code" = 1 ] && [ "$err" = "$no_display" ] ||
    fail "a display that does not answer: code $code, '$err'"
run wrong "$program" --bogus
[ "$code" = 2 ] && grep -q "unknown option '--bogus'" <<<"$err" ||
    fail "--bogus without a display: code $code, '$err'"
run help "$program" --help
[ "$code" = 0 ] && grep -q "^Usage: vistolo" <<<"$out" || fail "--help: code $code, '$out$err'"
run version "$program" --version
[ "$code" = 0 ] && grep -q "^vistolo [0-9]" <<<"$out" || fail "--version: code $code, '$out$err'"

# The data missing, on a display: the error box, which takes the keyboard; Return closes it.
start_xvfb || exit 1
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" VISTOLO_DRIVES="C=$work/c" \
    "$work/alone/vistolo" 2>"$work/box.err" &
pid=$!
bid=$(wait_window "^Vistolo$") || fail "no error box when the data folder is missing"
box_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$bid" ]; }
wait_until "$E2E_PATIENCE" box_focused
xdotool key Return
wait_exit "$pid" || fail "the program did not end after the error box"
[ "$exit_code" = 1 ] || fail "exit code $exit_code after the error box, not 1"

cores=$(ls "$work/run" | grep -c core)
[ "$cores" = 0 ] || fail "core files left: $(ls "$work/run")"
echo "ok: without a display code 1 and '$no_display'; no core; the missing data's error box"
