# Helpers for the end-to-end tests: a private X server (Xvfb) for the program under test.
# Sourced by the tests; each test calls start_xvfb first.

E2E_SCREEN_W=1280
E2E_SCREEN_H=1024

start_xvfb() {
    # The server picks a free display itself and writes its number: tests running side by side
    # never share a server (choosing by lock files raced between them).
    local numfile n
    numfile=$(mktemp)
    # Key repeat waits a minute: a key held by a test is one press and one release, whatever the
    # load on the machine (Qt tells a repeated release from a real one by timing).
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" -nolisten tcp -ardelay 60000 \
        3>"$numfile" \
        >/dev/null 2>&1 &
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
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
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

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
