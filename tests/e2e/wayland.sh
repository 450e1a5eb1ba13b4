#!/usr/bin/env bash
# On a Wayland session (weston's headless compositor, a socket of its own): without XWayland the
# program runs natively, shows its titled window (the compositor configures it and the program
# puts its picture in, as Wayland's protocol log shows) and runs until it is ended, with no
# error of its own; with XWayland it takes X, whose windows keep the places the program gives
# them. No platform is named to Qt: the program's own order chooses.
set -u
program=$1
here=$(dirname "$0")
. "$here/xvfb.bash"
. "$here/weston.bash"

work=$(mktemp -d)
# A session of its own, as on an X server of its own (stop_xvfb ends it).
private_session || exit 1
trap 'stop_program; stop_weston; stop_xvfb; rm -rf "$work"' EXIT
mkdir -p "$work/c/Album"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_SESSION_TYPE=wayland WESTON_SOCKET=vistolo-test
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# Natively: the protocol log (WAYLAND_DEBUG) shows the toplevel window titled, configured by
# the compositor and given its first picture.
start_weston
WAYLAND_DISPLAY=vistolo-test WAYLAND_DEBUG=1 VISTOLO_DRIVES="C=$work/c|SISTEMA" "$program" \
    2>"$work/native.err" &
pid=$!
shown=""
shown_or_ended() {
    if grep -q 'xdg_toplevel@[0-9]*\.set_title(" Vistolo ' "$work/native.err" &&
        grep -q 'ack_configure' "$work/native.err" &&
        sed -n '/ack_configure/,$p' "$work/native.err" | grep -q 'attach(wl_buffer'; then
        shown=yes
        return 0
    fi
    ! kill -0 "$pid" 2>/dev/null
}
wait_until "$E2E_PATIENCE" shown_or_ended
[ -n "$shown" ] || fail "no window shown natively on Wayland: $(grep -v '^\[' "$work/native.err")"
grep -q 'wl_registry' "$work/native.err" || fail "the program did not speak Wayland"
kill -0 "$pid" 2>/dev/null || fail "the program ended on Wayland"
stop_program
# Standard error without the protocol log: nothing of the program's own, no error of Qt's.
own=$(grep -v '^\[' "$work/native.err" | grep -iE '^vistolo:|error|fatal|critical' || true)
[ -z "$own" ] || fail "errors on Wayland: $own"
stop_weston

# With XWayland: the program takes X. Weston names the display it listens on in its log.
rm -f "$work/weston.log"
start_weston --xwayland
wait_xwayland
DISPLAY=$display WAYLAND_DISPLAY=vistolo-test VISTOLO_DRIVES="C=$work/c|SISTEMA" "$program" \
    2>"$work/xwayland.err" &
pid=$!
id=$(DISPLAY=$display wait_window "Vistolo") ||
    fail "no X window with XWayland there: $(cat "$work/xwayland.err")"
kill -0 "$pid" 2>/dev/null || fail "the program ended under XWayland"
stop_program
echo "ok: natively on Wayland the window was shown; with XWayland ($display) X was chosen"
