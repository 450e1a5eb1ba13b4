#!/usr/bin/env bash
# Esc ends the program at once while its drive's reads never come back: drive C: is a FUSE file
# system (e2e_stuckfs) that takes the start's first read of it and never answers, so a thread of
# the program waits in the kernel, which no signal ends. Esc must still end the process started,
# with code 0, within a few seconds, while what is left of the program (the process whose thread
# is stuck) still exists; that remnant holds no descriptor: the reader of the program's output
# meets its end at once.
# e2e-window-managers: openbox
. "$(dirname "$0")/prelude.bash"
[ -x "${E2E_STUCKFS:-}" ] || fail "no e2e_stuckfs of ours: run the tests with ctest"
mount=$fixture/share
mkdir -p "$mount"
fuse_pid=
unmount() {
    [ -z "$fuse_pid" ] || kill -9 "$fuse_pid" 2>/dev/null
    [ -z "$fuse_pid" ] || wait "$fuse_pid" 2>/dev/null
    ! grep -q " $mount fuse" /proc/mounts || fusermount3 -uz "$mount" 2>/dev/null ||
        umount -l "$mount"
}
at_exit unmount
# The daemon killed, the stuck calls end with an error and the remnant goes.
"$E2E_STUCKFS" "$mount" "$fixture/held" -f 2>"$fixture/fuse.stderr" &
fuse_pid=$!
# Whether the mount is there, asked of the kernel's table, not of the mount itself.
mounted() { grep -q " $mount fuse" /proc/mounts; }
wait_until "$E2E_PATIENCE" mounted || fail "the file system was not mounted: $(cat "$fixture/fuse.stderr")"
start_xvfb || exit 1
start_wm_of_test || exit 1

export QT_QPA_PLATFORM=xcb
VISTOLO_DRIVES="C=$mount|RETE" "$program" > >(cat >/dev/null; : >"$fixture/output-ended") \
    2>"$fixture/program.stderr" &
pid=$!
child=$(program_process "$pid")
[ "$child" != "$pid" ] || fail "the program runs in the process started, not in its child"
id=$(wait_window "Vistolo") || fail "no window titled Vistolo: $(tail -n 5 "$fixture/program.stderr")"
held() { [ -s "$fixture/held" ]; }
wait_until "$E2E_PATIENCE" held || fail "the program never read its drive"

xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool key Escape
wait_exit "$pid" || fail "Esc did not end the process started while a read was stuck"
code=$exit_code
[ "$code" = 0 ] || fail "exit code $code"
# The read is still stuck: the program's remnant waits in the kernel for it.
[ -d "/proc/$child" ] || fail "no read was stuck when Esc ended the program (calls held: $(xargs <"$fixture/held"))"
output_ended() { [ -e "$fixture/output-ended" ]; }
wait_until 5 output_ended || fail "what is left of the program still holds its output open"
echo "ok: Esc ended the program with code 0 while its read of $(head -n 1 "$fixture/held") was stuck"
