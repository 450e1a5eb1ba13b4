# What the sheet's screen benchmarks share: a screen of 1920 x 1080 whose frame buffer lies in
# the caller's work folder (removed, with the server and the program, when the caller ends), the
# real program started on a drive in an empty folder, the tree given the keyboard, and the time
# from the key Up (which opens the folder above that one) to the last change of a part of the
# screen, read back by screen_settles. Sourced once the caller has set here, work, program and
# settles; the caller starts the server (start_xvfb). The program's XDG_CACHE_HOME is the
# caller's.

E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
E2E_FBDIR=$work/fb
mkdir -p "$E2E_FBDIR"
. "$here/../../tests/e2e/xvfb.bash"
pid=
end_key_up() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap end_key_up EXIT

# time_key_up DRIVE START "X0 Y0 X1 Y1" [COMMAND] [KEY]: prints the milliseconds from the key
# (Up unless KEY names another) to the region's last change; COMMAND (a function of the
# caller's) runs right before the key.
time_key_up() {
    local drive=$1 start=$2 region=$3 before=${4:-true} key=${5:-Up} out id=
    VISTOLO_DRIVES="C=$drive" QT_QPA_PLATFORM=xcb \
        "$program" -geometry "${E2E_SCREEN_W}x${E2E_SCREEN_H}+0+0" "$start" \
        >/dev/null 2>"$work/program.log" &
    pid=$!
    # A loaded machine may take a while to show the window: up to half a minute.
    for _ in $(seq 1 3); do
        id=$(wait_window "Vistolo") && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended: $(tail -n 3 "$work/program.log")"
    done
    [ -n "$id" ] || fail "no window titled Vistolo"
    sleep 1
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    # A click below the tree's nodes gives it the keyboard and selects nothing.
    xdotool mousemove 60 600 click 1
    sleep 0.5
    "$before"
    # shellcheck disable=SC2086 # the region's words are the program's arguments
    out=$("$settles" "$E2E_FBDIR/Xvfb_screen0" $region 1500 -- xdotool key "$key" </dev/null)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    sed -n 's/.*last change \([0-9]*\) ms.*/\1/p' <<<"$out"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
