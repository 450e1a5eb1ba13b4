#!/usr/bin/env bash
# The program writes nothing and starts nothing, also in a session without a session bus and
# without XDG_RUNTIME_DIR, where Qt's D-Bus would autolaunch a bus (dbus-launch writes a file under
# the home folder and leaves a dbus-daemon running) and Qt would make a runtime folder. Two
# sessions run under strace, following every process and thread: one with a fresh home folder and
# a temporary folder of its own, which shows the fixture drive's folder Album at start and whose
# selection then moves up to the drive node so that the sheet fills with the drive's pictures;
# and one without HOME, whose XDG_RUNTIME_DIR names a folder that no longer exists (a session
# that ended: Qt would make it again), which only starts and ends. Each ends with Esc.
#
# The trace fails the test on any call that made something: an open for writing (O_WRONLY, O_RDWR,
# O_CREAT, O_TRUNC, creat), a folder made, a rename, link, unlink or removal, a change of mode,
# owner or times, a socket bound to a path, an execve of anything but the program, and a clone
# that is not a thread (a new process) but the one fork of the program's supervisor. Allowed,
# because they make nothing: calls that failed (a mkdir of a folder that exists, or below
# /dev/null, which is no folder); /dev/null opened for reading and writing (a sink); sockets to
# the X server, which are abstract (connect, not bind).
# What the run left is checked too: the fresh home and temporary folders still empty, and no
# process of the trace still running once the program has ended (an autolaunched dbus-daemon).
# A third session finds a shared thumbnail cache of the desktop's: it reads it and leaves it as
# it was.
set -u
program=$1
here=$(dirname "$0")
. "$here/xvfb.bash"

# The processes of the trace files PREFIX* (one file per process or thread) still running.
leftovers() {
    local file pid
    for file in "$1"*; do
        pid=${file##*.}
        kill -0 "$pid" 2>/dev/null && echo "$pid"
    done
}

# The calls of the trace files PREFIX.* that made something or started a process, one a line.
# The process started makes one: the fork by which the program runs under its supervisor, its
# first call of the kind (platform/core/supervisor.h).
violations() {
    awk -v program="$program" '
        FNR == 1 { started_here = 0; cloned_here = 0 }
        /^(\+\+\+|---)/ || / = -1 / { next }
        /^(open|openat|openat2|creat)\(/ {
            if ($0 ~ /^creat\(/ || $0 ~ /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC/) {
                if ($0 !~ /^open(at)?\((AT_FDCWD, )?"\/dev\/null", O_RDWR(\|O_CLOEXEC)?\)/)
                    print
            }
            next
        }
        /^(mkdir|mkdirat|rename|renameat|renameat2|unlink|unlinkat|rmdir|link|linkat)\(/ ||
        /^(symlink|symlinkat|mknod|mknodat|chmod|fchmodat|chown|lchown|fchownat|truncate)\(/ ||
        /^(utime|utimes|utimensat|futimesat)\(/ { print; next }
        /^bind\(/ { if ($0 ~ /sun_path="/) print; next }
        /^execve(at)?\(/ {
            if (!started && index($0, "execve(\"" program "\"") == 1) {
                started = started_here = 1
                next
            }
            print; next
        }
        /^(clone|clone3|fork|vfork)\(/ {
            first = !cloned_here++
            if ($0 ~ /CLONE_THREAD/ || (started_here && first && !supervisor++)) next
            print; next
        }
    ' "$1".*
}

fixture=$(mktemp -d)
cleanup() {
    local pid
    # Processes the program started and left behind, known by the trace.
    for pid in $(leftovers "$fixture/trace/"); do kill "$pid" 2>/dev/null; done
    [ -n "${XVFB_PID:-}" ] && stop_xvfb
    rm -rf "$fixture"
}
trap cleanup EXIT
home=$fixture/home
temp=$fixture/tmp
mkdir -p "$fixture/c/Album" "$home" "$temp" "$fixture/trace"

# A 2 x 2 BMP of 24 bits, a 1 x 1 GIF and the project's camera icon: one of each kind of decoder.
bmp='BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0'
bmp+='\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0'
bmp+='\xff\0\xff\xff\0\xff\0\0\xff\0\xff\xff\0\xff\0\0'
gif='GIF89a\x01\0\x01\0\x80\0\0\xff\0\xff\0\0\0\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b'
for folder in "$fixture/c" "$fixture/c/Album"; do
    printf "$bmp" >"$folder/rosa.bmp"
    printf "$gif" >"$folder/punto.gif"
    cp "$(dirname "$program")/data/camera.ico" "$folder/camera.ico" || fail "no camera.ico"
done

# Runs one session of the program under strace with the environment given (env's arguments);
# "fill" moves the selection to the drive node and waits for its pictures. Checks the trace.
session() {
    local name=$1 mode=$2 prefix id strace_pid
    shift 2
    prefix=$fixture/trace/$name
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
        -u XDG_DATA_HOME -u SESSION_MANAGER "$@" QT_QPA_PLATFORM=xcb \
        VISTOLO_DRIVES="C=$fixture/c|SISTEMA" \
        strace -f -ff -qq -I2 -s 512 -o "$prefix" -e trace=%file,%process,bind "$program" \
        2>"$fixture/$name.stderr" &
    strace_pid=$!

    id=$(wait_window "Vistolo") ||
        fail "$name: no window titled Vistolo: $(tail -n 5 "$fixture/$name.stderr")"
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    if [ "$mode" = fill ]; then
        # Focus the tree by a click below its nodes, which selects nothing, then move up from
        # Album to the drive: the sheet fills with the drive's own three pictures, read and then
        # drawn (the BMP and the GIF magenta, at least 6000 pixels each).
        local x y opened=0 magenta=0
        window_geometry "$id"
        x=$win_x y=$win_y
        wait_tree_drawn "$x" $((x + win_w / 3)) "$y" $((y + win_h))
        xdotool mousemove $((x + 60)) $((y + 300)) click 1
        xdotool key Up
        read_all() {
            opened=$(cat "$prefix".* | grep -E "^openat?\(.*\"$fixture/c/(rosa\.bmp|punto\.gif|camera\.ico)\", O_RDONLY" |
                grep -v ' = -1 ' | grep -oE "c/[a-z]+\.[a-z]+\"" | sort -u | wc -l)
            [ "$opened" -ge 3 ]
        }
        wait_until "$E2E_PATIENCE" read_all ||
            fail "$name: the drive's pictures were not read ($opened of 3)"
        drawn() {
            magenta=$(screen_pixels ff00ff $((x + win_w / 3)) $((x + win_w)) "$y" $((y + win_h)))
            [ "$magenta" -ge 12000 ]
        }
        wait_until "$E2E_PATIENCE" drawn ||
            fail "$name: the drive's pictures were not drawn ($magenta magenta pixels)"
    fi
    xdotool key Escape

    # strace ends with the last process it follows: a process left running keeps it waiting.
    wait_exit "$strace_pid" 100 2>/dev/null ||
        fail "$name: processes outlived the program ($(leftovers "$prefix." | xargs)):
$(violations "$prefix" | head -n 5)"
    local code=$exit_code
    [ "$code" = 0 ] || fail "$name: exit code $code: $(tail -n 5 "$fixture/$name.stderr")"

    local found
    found=$(violations "$prefix")
    [ -z "$found" ] || fail "$name: the program made something or started a process:
$found"
    echo "$name: $(cat "$prefix".* | wc -l) calls traced in $(ls "$prefix".* | wc -l) threads"
}

# fontconfig rewrites its cache of a font folder that changed since the cache was made, as in any
# program that draws text; the system's font packages bring the caches up to date when they
# install fonts. So do the same first, for the configuration the program runs under (the tests'
# own when ctest gives one), so that a write the trace shows is the program's.
start_xvfb || exit 1
HOME="$home" fc-cache || fail "fc-cache could not bring the font caches up to date"
[ -z "$(find "$home" -mindepth 1)" ] ||
    fail "the machine's font caches are stale for this user (fc-cache wrote into the home folder)"

# A shared thumbnail cache as the desktop's thumbnailers leave it, for a third session: a current
# thumbnail of rosa.bmp and a stale one of punto.gif, in the standard's PNG with its keys, magenta as
# the pictures are, so that the sheet looks the same with them.
cache=$fixture/cache
mkdir -p "$cache/thumbnails/normal" "$cache/thumbnails/large" "$fixture/home3"
python3 - "$fixture/c" "$cache/thumbnails/normal" <<'PY' || fail "could not make the thumbnail cache"
import hashlib, os, struct, sys, zlib
folder, into = sys.argv[1], sys.argv[2]
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
for name, stale in (("rosa.bmp", 0), ("punto.gif", 1)):
    path = os.path.join(folder, name)
    uri = "file://" + path
    info = os.stat(path)
    rows = b"".join(b"\0" + b"\xff\0\xff" * 2 for _ in range(2))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
           + chunk(b"tEXt", b"Thumb::URI\0" + uri.encode())
           + chunk(b"tEXt", b"Thumb::MTime\0" + str(int(info.st_mtime) + stale).encode())
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    with open(os.path.join(into, hashlib.md5(uri.encode()).hexdigest() + ".png"), "wb") as f:
        f.write(png)
PY
cache_before=$(cd "$cache" && find . -printf '%p %s %T@ %m\n' | sort)

session fresh-home fill HOME="$home" TMPDIR="$temp"
session no-home start -u HOME TMPDIR="$temp" XDG_RUNTIME_DIR="$fixture/ended"
session shared-thumbnails fill HOME="$fixture/home3" TMPDIR="$temp" XDG_CACHE_HOME="$cache"

# The third session read the cache (the thumbnails of the drive's pictures were looked at) and
# left it as it was.
cat "$fixture/trace/shared-thumbnails".* | grep -v ' = -1 ' |
    grep -qE "^openat?\(.*\"$cache/thumbnails/normal/[0-9a-f]{32}\.png\", O_RDONLY" ||
    fail "shared-thumbnails: the thumbnail cache was not read"
[ "$(cd "$cache" && find . -printf '%p %s %T@ %m\n' | sort)" = "$cache_before" ] ||
    fail "shared-thumbnails: the thumbnail cache changed"

left=$(find "$home" "$temp" "$fixture/home3" -mindepth 1)
[ -z "$left" ] || fail "the run left files: $left"
echo "ok: nothing made, nothing started, the fresh home and temporary folders still empty"
