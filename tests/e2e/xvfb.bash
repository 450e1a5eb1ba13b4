# Helpers for the end-to-end tests: a private X server (Xvfb) for the program under test.
# Sourced by the tests; each test calls start_xvfb first.

# The screen's size; a test may set another before it sources this file.
E2E_SCREEN_W=${E2E_SCREEN_W:-1280}
E2E_SCREEN_H=${E2E_SCREEN_H:-1024}

# With E2E_FBDIR set to a folder, the server keeps its screen in an XWD file there, which
# screen_pixels reads: the checks need no image tool.
start_xvfb() {
    # The server picks a free display itself and writes its number: tests running side by side
    # never share a server (choosing by lock files raced between them).
    local numfile n
    numfile=$(mktemp)
    # Key repeat waits a minute: a key held by a test is one press and one release, whatever the
    # load on the machine (Qt tells a repeated release from a real one by timing).
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" -nolisten tcp -ardelay 60000 \
        ${E2E_FBDIR:+-fbdir "$E2E_FBDIR"} 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
        n=$(tr -dc '0-9' <"$numfile")
        if [ -n "$n" ]; then
            rm -f "$numfile"
            export DISPLAY=":$n"
            for _ in $(seq 1 50); do
                xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.1
            done
            break
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numfile"
    kill "$XVFB_PID" 2>/dev/null
    echo "could not start Xvfb" >&2
    return 1
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] || return 0
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null || true
}

# Waits for a window whose title contains the text; prints its id.
wait_window() {
    local title=$1 id
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The pixels of one colour (RRGGBB) on the screen inside the rectangle x0 <= x < x1,
# y0 <= y < y1, with their bounding box: prints "n x0 y0 x1 y1" (x1 and y1 past the last pixel),
# "0 0 0 0 0" for none. The screen is Xvfb's framebuffer file in E2E_FBDIR; its XWD header gives
# where the pixels begin and the length of a line; pixels are 32 bits, blue first.
screen_box() {
    local rgb=$1 fb="$E2E_FBDIR/Xvfb_screen0"
    local header=($(od -An -v -tu1 -N100 "$fb"))
    be32() { echo $((header[$1] << 24 | header[$1 + 1] << 16 | header[$1 + 2] << 8 | header[$1 + 3])); }
    local start=$(($(be32 0) + $(be32 76) * 12)) line=$(be32 48)
    LC_ALL=C grep -aobP "\\x${rgb:4:2}\\x${rgb:2:2}\\x${rgb:0:2}" "$fb" | awk -F: -v s="$start" \
        -v l="$line" -v x0="$2" -v x1="$3" -v y0="$4" -v y1="$5" '
        BEGIN { minx = miny = 1e9; maxx = maxy = -1 }
        { o = $1 - s; if (o < 0 || o % 4) next; y = int(o / l); x = (o % l) / 4
          if (x >= x0 && x < x1 && y >= y0 && y < y1) {
              n++; if (x < minx) minx = x; if (y < miny) miny = y
              if (x > maxx) maxx = x; if (y > maxy) maxy = y } }
        END { if (n) print n, minx, miny, maxx + 1, maxy + 1; else print 0, 0, 0, 0, 0 }'
}

# The number of pixels of one colour (RRGGBB) inside the rectangle x0 <= x < x1, y0 <= y < y1.
screen_pixels() {
    local found
    found=($(screen_box "$@"))
    echo "${found[0]}"
}

# Sets win_x, win_y, win_w and win_h to the place and size of a window's client area.
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    win_w=$(awk '/Width:/ {print $2}' <<<"$info")
    win_h=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Waits up to five seconds (or $2 tenths of a second) for a process to end and sets exit_code
# to its exit code; when it runs on, it is killed and the call fails. It must run in the shell
# that started the process (not inside $(...)): only that shell can wait for it.
wait_exit() {
    local pid=$1 tenths=${2:-50}
    for _ in $(seq 1 "$tenths"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        echo "the program did not end" >&2
        return 1
    fi
    wait "$pid"
    exit_code=$?
}

# Starts the program ($program) on the X server with the fixture folder as drive C:, waits for
# its window and sets pid, id, its client area fx fy fw fh, and sheet, the rectangle right of the
# tree ("x0 x1 y0 y1"), where the thumbnails are.
start_on_drive() {
    export QT_QPA_PLATFORM=xcb
    VISTOLO_DRIVES="C=$1|SISTEMA" "$program" &
    pid=$!
    id=$(wait_window "Vistolo") || fail "no window titled Vistolo"
    window_geometry "$id"
    fx=$win_x fy=$win_y fw=$win_w fh=$win_h
    sheet="$((fx + fw / 3)) $((fx + fw)) $fy $((fy + fh))"
}

# Moves the tree's selection from the start's node (the drive's first folder) up to the drive
# node with the keyboard, which raises NodeClick as a click does, after focusing the tree by a
# click below its nodes, which selects nothing.
show_drive_root() {
    sleep 1
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool mousemove $((fx + 60)) $((fy + 300)) click 1
    sleep 0.3
    xdotool key Up
}

# Waits until the sheet shows at least $2 pixels of colour $1 (RRGGBB) and sets box to their
# count and bounding box (as screen_box gives them); fails with $3 when they never come.
wait_sheet_box() {
    box=(0)
    for _ in $(seq 1 100); do
        box=($(screen_box "$1" $sheet))
        [ "${box[0]}" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "$3 (${box[0]} pixels of $1)"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
