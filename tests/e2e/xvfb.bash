# Helpers for the end-to-end tests: a private X server (Xvfb) and a private session for the
# program under test, and the waits and looks at the screen the tests make. Sourced by the tests;
# each test calls start_xvfb first. Two small programs of ours do what the shell cannot do fast:
# $E2E_PIXELS counts pixels on the screen, $E2E_PING asks the program whether it has read its
# input (ctest names both; tests/CMakeLists.txt builds them).

# The screen's size; a test may set another before it sources this file.
E2E_SCREEN_W=${E2E_SCREEN_W:-1280}
E2E_SCREEN_H=${E2E_SCREEN_H:-1024}

# How long a wait waits by default, in seconds: only a failing test waits so long.
E2E_PATIENCE=${E2E_PATIENCE:-20}

# Runs a command (with its arguments) every 50 ms until it succeeds, for at most $1 seconds;
# fails when it never does. The command runs in this shell (a function may set variables that
# the caller then reads), so the wait for a process must also run in the shell that started it.
wait_until() {
    local seconds=$1 start=${EPOCHREALTIME/[.,]/}
    shift
    while true; do
        "$@" && return 0
        ((${EPOCHREALTIME/[.,]/} - start < seconds * 1000000)) || return 1
        sleep 0.05
    done
}

# A session of the test's own: a fresh home, XDG folders, runtime and temporary folder, a
# fontconfig cache, no session or accessibility bus and no desktop's settings, so that nothing of
# the machine's user or of another test running beside this one reaches the program, and nothing
# the program does reaches them. stop_xvfb removes it.
private_session() {
    # Below the machine's temporary folder, also for a test's second server (the first session's
    # temporary folder went with it).
    E2E_TMPDIR=${E2E_TMPDIR:-${TMPDIR:-/tmp}}
    E2E_SESSION=$(mktemp -d -p "$E2E_TMPDIR") && [ -d "$E2E_SESSION" ] || {
        E2E_SESSION=
        echo "could not make a session folder in $E2E_TMPDIR" >&2
        return 1
    }
    mkdir -p "$E2E_SESSION"/{home,config,cache,data,state,tmp,share}
    mkdir -m 700 "$E2E_SESSION/run"
    export HOME=$E2E_SESSION/home TMPDIR=$E2E_SESSION/tmp XDG_RUNTIME_DIR=$E2E_SESSION/run
    export XDG_CONFIG_HOME=$E2E_SESSION/config XDG_CACHE_HOME=$E2E_SESSION/cache
    export XDG_DATA_HOME=$E2E_SESSION/data XDG_STATE_HOME=$E2E_SESSION/state
    # The system's folders as a bare session has them, none that a desktop adds: what installed
    # packages bring (a window manager's settings, the buses' services) stays in reach.
    export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
    # The pointer, which the server draws into its screen, is the server's own, not a theme's.
    export XCURSOR_PATH=$E2E_SESSION/share/icons
    unset XCURSOR_THEME XCURSOR_SIZE
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS SESSION_MANAGER XDG_SESSION_ID \
        XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION \
        GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION GTK_THEME \
        QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
        QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI
    # The tests' fonts (ctest names their configuration), with a cache of this session first:
    # whatever fontconfig writes goes there, never into the one the other tests read. A test that
    # starts a second server starts from the tests' configuration again.
    E2E_FONTCONFIG=${E2E_FONTCONFIG:-${FONTCONFIG_FILE:-}}
    if [ -n "$E2E_FONTCONFIG" ]; then
        cat >"$E2E_SESSION/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$E2E_SESSION/fontconfig</cachedir>
  <include>$E2E_FONTCONFIG</include>
</fontconfig>
EOF
        export FONTCONFIG_FILE=$E2E_SESSION/fonts.conf
    fi
}

# Starts a private X server and a private session. With E2E_FBDIR set to a folder, the server
# keeps its screen in an XWD file there; without, in a folder of the session. screen_box reads it.
start_xvfb() {
    # ctest names our two programs; a test run by hand finds them beside the program's tests.
    local built
    built=$(dirname "${program:-.}")/tests
    [ -n "${E2E_PIXELS:-}" ] || E2E_PIXELS=$built/e2e_pixels
    [ -n "${E2E_PING:-}" ] || E2E_PING=$built/e2e_ping
    if [ ! -x "$E2E_PIXELS" ] || [ ! -x "$E2E_PING" ]; then
        echo "no e2e_pixels and e2e_ping of ours: run the tests with ctest" >&2
        return 1
    fi
    private_session || return 1
    if [ -z "${E2E_FBDIR:-}" ] || [ -n "${E2E_OWN_FBDIR:-}" ]; then
        export E2E_FBDIR=$E2E_SESSION/fb E2E_OWN_FBDIR=1
        mkdir -p "$E2E_FBDIR"
    fi
    # The server picks a free display itself and writes its number: tests running side by side
    # never share a server (choosing by lock files raced between them).
    local numfile=$E2E_SESSION/display
    : >"$numfile"
    # Key repeat waits a minute: a key held by a test is one press and one release, whatever the
    # load on the machine (Qt tells a repeated release from a real one by timing). The server
    # never resets: by default it does when its last client leaves, and while it does it refuses
    # the next one (the program, after a helper's look at the server).
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" -nolisten tcp -noreset \
        -ardelay 60000 -fbdir "$E2E_FBDIR" 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    _e2e_server_answers() {
        local n
        n=$(tr -dc '0-9' <"$numfile")
        [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && export DISPLAY=":$n"
    }
    _e2e_server_ended() { ! kill -0 "$XVFB_PID" 2>/dev/null; }
    wait_until "$E2E_PATIENCE" eval '_e2e_server_answers || _e2e_server_ended' &&
        ! _e2e_server_ended && return 0
    kill "$XVFB_PID" 2>/dev/null
    echo "could not start Xvfb" >&2
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    [ -n "${E2E_SESSION:-}" ] && rm -rf "$E2E_SESSION"
    return 0
}

# Waits for a window whose title contains the text; prints its id.
wait_window() {
    local title=$1 id
    _e2e_visible() {
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
        [ -n "$id" ]
    }
    wait_until "$E2E_PATIENCE" _e2e_visible || return 1
    echo "$id"
}

# The pixels of one colour (RRGGBB) on the screen inside the rectangle x0 <= x < x1,
# y0 <= y < y1, with their bounding box: prints "n x0 y0 x1 y1" (x1 and y1 past the last pixel),
# "0 0 0 0 0" for none. The screen is Xvfb's framebuffer file in E2E_FBDIR.
screen_box() {
    "$E2E_PIXELS" "$E2E_FBDIR/Xvfb_screen0" "$2" "$3" "$4" "$5" "$1"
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

# Waits until the program of window $1 has read all the input made before the call and handled
# it: two pings, the second asked once the first is answered, so that it is read in a later turn
# of the program's event loop than the input. Fails when the window does not answer (the program
# ended, or hangs) within $2 seconds (E2E_PATIENCE unless given).
wait_input_read() {
    local ms=$((${2:-$E2E_PATIENCE} * 1000))
    "$E2E_PING" "$1" "$ms" 2>/dev/null && "$E2E_PING" "$1" "$ms" 2>/dev/null
}

# What became of a process, for a failure's message: whether it runs, and how.
program_state() {
    if kill -0 "$1" 2>/dev/null; then
        echo "it runs: $(ps -o stat=,wchan=,time= -p "$(program_process "$1")" | xargs)"
    else
        echo "it has ended"
    fi
}

# Prints the process that is the program itself behind the pid of the process started (the $!
# of "$program &"): the program runs as the one child of a small supervising process, which ends
# with it and does nothing else (platform/core/supervisor.h), so the program's threads, memory,
# windows (their _NET_WM_PID) and bus connection are its child's: the child that runs the same
# program (the started process may have others, a process substitution of its output). Waits a
# moment for it; prints the started pid itself when it has none (it ended, or it answered --help).
program_process() {
    local started=$1 child exe _
    exe=$(readlink "/proc/$started/exe")
    for _ in $(seq 1 500); do
        for child in $(cat "/proc/$started/task/$started/children" 2>/dev/null); do
            [ "$(readlink "/proc/$child/exe")" != "$exe" ] || {
                echo "$child"
                return 0
            }
        done
        kill -0 "$started" 2>/dev/null || break
        sleep 0.01
    done
    echo "$started"
}

# Waits up to five seconds (or $2 tenths of a second) for a process to end and sets exit_code
# to its exit code; when it runs on, it is killed and the call fails. It must run in the shell
# that started the process (not inside $(...)): only that shell can wait for it.
wait_exit() {
    local pid=$1 tenths=${2:-50}
    _e2e_ended() { ! kill -0 "$pid" 2>/dev/null; }
    if ! wait_until $(((tenths + 9) / 10)) _e2e_ended; then
        kill "$pid"
        echo "the program did not end" >&2
        return 1
    fi
    wait "$pid"
    exit_code=$?
}

# Waits until the tree in the rectangle "x0 x1 y0 y1" shows the icons of the Desktop and Computer
# nodes, which the data's explorer.exe gives teal screens: the start has built the tree (it builds
# it whole before anything else is drawn) and the window has been drawn with it. Sets teal to
# the count of those pixels.
wait_tree_drawn() {
    teal=0
    _e2e_tree_shown() {
        teal=$(screen_pixels 008080 "$@")
        [ "$teal" -ge 40 ]
    }
    wait_until "$E2E_PATIENCE" _e2e_tree_shown "$@" ||
        fail "the tree shows no icons ($teal teal pixels)"
}

# Starts the program ($program) on the X server with the fixture folder as drive C:, waits for
# its window and its tree and sets pid, id, its client area fx fy fw fh, tree, the rectangle of
# the tree's third of the window, and sheet, the rectangle right of it ("x0 x1 y0 y1"), where the
# thumbnails are.
start_on_drive() {
    export QT_QPA_PLATFORM=xcb
    # What the program says goes to the test's output and, for a failure's message, to a file.
    VISTOLO_DRIVES="C=$1|SISTEMA" "$program" 2> >(tee "$E2E_SESSION/program.stderr" >&2) &
    pid=$!
    id=$(wait_window "Vistolo") || fail "no window titled Vistolo ($(program_state "$pid")):
$(tail -n 5 "$E2E_SESSION/program.stderr")"
    window_geometry "$id"
    fx=$win_x fy=$win_y fw=$win_w fh=$win_h
    tree="$fx $((fx + fw / 3)) $fy $((fy + fh))"
    sheet="$((fx + fw / 3)) $((fx + fw)) $fy $((fy + fh))"
    wait_tree_drawn $tree
}

# Moves the tree's selection from the start's node (the drive's first folder) up to the drive
# node with the keyboard, which raises NodeClick as a click does, once the tree is drawn, after
# focusing the tree by a click below its nodes, which selects nothing. The server hands the
# program the click before the key, and the program moves its focus on the click.
show_drive_root() {
    wait_tree_drawn "$fx" $((fx + fw / 3)) "$fy" $((fy + fh))
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool mousemove $((fx + 60)) $((fy + 300)) click 1
    xdotool key Up
}

# Waits until the sheet shows at least $2 pixels of colour $1 (RRGGBB) and sets box to their
# count and bounding box (as screen_box gives them); fails with $3 when they never come.
wait_sheet_box() {
    box=(0)
    _e2e_enough() {
        box=($(screen_box "$1" $sheet))
        [ "${box[0]}" -ge "$2" ]
    }
    wait_until "$E2E_PATIENCE" _e2e_enough "$1" "$2" || fail "$3 (${box[0]} pixels of $1)"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
