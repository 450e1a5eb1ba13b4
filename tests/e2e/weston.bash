# Weston's headless compositor for the end-to-end tests on Wayland, on a socket of the test's own
# ($WESTON_SOCKET in $XDG_RUNTIME_DIR), 1280 x 1024, its log in $work/weston.log; and the end of
# the program the test started ($pid). Sourced after xvfb.bash by the tests that run on Wayland.

# start_weston [ARG...]: weston with the further arguments (--xwayland, --debug), waited for.
start_weston() {
    weston --backend=headless-backend.so --use-pixman --no-config --idle-time=0 --width=1280 \
        --height=1024 --socket="$WESTON_SOCKET" --log="$work/weston.log" "$@" >/dev/null 2>&1 &
    WESTON_PID=$!
    _e2e_listening() { [ -S "$XDG_RUNTIME_DIR/$WESTON_SOCKET" ] || ! kill -0 "$WESTON_PID" 2>/dev/null; }
    wait_until "$E2E_PATIENCE" _e2e_listening && [ -S "$XDG_RUNTIME_DIR/$WESTON_SOCKET" ] ||
        fail "weston did not start: $(cat "$work/weston.log")"
}

stop_weston() {
    [ -n "${WESTON_PID:-}" ] || return 0
    kill "$WESTON_PID" 2>/dev/null
    wait "$WESTON_PID" 2>/dev/null
    WESTON_PID=
}

stop_program() {
    [ -n "${pid:-}" ] || return 0
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

# Waits until weston's log names the display its XWayland listens on; sets display to it.
wait_xwayland() {
    display=""
    _e2e_xwayland_listening() {
        display=$(grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" 2>/dev/null |
            grep -o ':[0-9]*$')
        [ -n "$display" ]
    }
    wait_until "$E2E_PATIENCE" _e2e_xwayland_listening ||
        fail "weston started no XWayland: $(cat "$work/weston.log")"
}
