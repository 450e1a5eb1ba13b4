# A window manager for the end-to-end tests: openbox on the test's own X server (start_xvfb
# first), with a configuration and a home of its own, so that nothing of the user's is read or
# written. Sourced by the tests that run under a window manager.

# start_openbox [click|mouse]: click to focus (openbox's default) or focus that follows the mouse.
# Waits until openbox manages the screen (it names itself on the root window).
start_openbox() {
    local focus=${1:-click}
    WM_HOME=$(mktemp -d)
    local follow=no
    [ "$focus" = mouse ] && follow=yes
    # No delay before the focus follows the mouse: a test moves the pointer and types at once.
    sed -e "s|<followMouse>no</followMouse>|<followMouse>$follow</followMouse>|" \
        -e "s|<focusDelay>[0-9]*</focusDelay>|<focusDelay>0</focusDelay>|" \
        /etc/xdg/openbox/rc.xml >"$WM_HOME/rc.xml"
    HOME=$WM_HOME XDG_CONFIG_HOME=$WM_HOME/config XDG_CACHE_HOME=$WM_HOME/cache \
        XDG_DATA_HOME=$WM_HOME/data openbox --sm-disable --config-file "$WM_HOME/rc.xml" \
        >"$WM_HOME/log" 2>&1 &
    WM_PID=$!
    _e2e_wm_named() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    _e2e_wm_up_or_ended() { _e2e_wm_named || ! kill -0 "$WM_PID" 2>/dev/null; }
    wait_until "$E2E_PATIENCE" _e2e_wm_up_or_ended && _e2e_wm_named && return 0
    echo "openbox did not start: $(cat "$WM_HOME/log")" >&2
    return 1
}

stop_wm() {
    [ -n "${WM_PID:-}" ] || return 0
    kill "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null || true
    rm -rf "$WM_HOME"
}

# start_wm_of_test: the window manager that E2E_WM names (openbox, openbox-mouse), none when it
# is empty: a test that runs both on the bare server and under a window manager calls it after
# start_xvfb.
start_wm_of_test() {
    case "${E2E_WM:-}" in
    "") ;;
    openbox) start_openbox click ;;
    openbox-mouse) start_openbox mouse ;;
    *)
        echo "unknown E2E_WM '$E2E_WM'" >&2
        return 1
        ;;
    esac
}

# Sets frame_x, frame_y, frame_w and frame_h to the outer place and size of a window: its
# window manager's frame when it has one (the frame extents it announces), else the window.
frame_geometry() {
    local extents
    window_geometry "$1"
    extents=($(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9][0-9]*'))
    [ ${#extents[@]} -eq 4 ] || extents=(0 0 0 0)
    # left, right, top, bottom
    frame_x=$((win_x - extents[0])) frame_y=$((win_y - extents[2]))
    frame_w=$((win_w + extents[0] + extents[1])) frame_h=$((win_h + extents[2] + extents[3]))
}

# The window that has the keyboard focus (the X server's input focus), as a decimal id.
focused_window() {
    xdotool getwindowfocus 2>/dev/null
}

# start_program_of_wm_test: the X server, the window manager that E2E_WM names and the program on
# the fixture's drive C (prelude.bash); the test ends when one of them does not start.
start_program_of_wm_test() {
    start_xvfb || exit 1
    start_wm_of_test || exit 1
    start_on_drive "$fixture/c"
}
