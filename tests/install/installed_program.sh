#!/usr/bin/env bash
# The installation: `cmake --install` into a temporary prefix puts the program, its data, the
# desktop entry, the metainfo and the theme icons at the standard places; the desktop entry and
# the metainfo pass their validators; no path of the build is compiled into the program; and the
# installed program, moved to another prefix, starts there under Xvfb with the tree and its icons
# drawn from its own data, shows its theme icon as the window's, and ends with 0 on Esc.
set -u
build=$1
here=$(dirname "$0")
. "$here/../e2e/xvfb.bash"

work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >/dev/null || fail "cmake --install failed"
# Moved after installing: the program finds its data from where it is, not where it was put.
mv "$work/first" "$work/prefix"
prefix=$work/prefix

for f in bin/vistolo share/vistolo/windows/explorer.exe share/vistolo/camera.ico \
    share/vistolo/folder-closed.png share/vistolo/folder-open.png \
    share/applications/vistolo.desktop share/metainfo/io.github.vistolo.vistolo.metainfo.xml \
    share/icons/hicolor/scalable/apps/vistolo.svg; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x$size/apps/vistolo.png"
    [ -f "$png" ] || fail "no ${size}x$size icon"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
    [ "$dims" = "${size}x$size" ] || fail "the ${size}x$size icon is $dims"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/vistolo.svg" || fail "the SVG icon"

desktop-file-validate "$prefix/share/applications/vistolo.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Graphics;Viewer;' "$prefix/share/applications/vistolo.desktop" ||
    fail "the desktop entry's categories"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.vistolo.vistolo.metainfo.xml" \
    >"$work/appstream" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream")"

# Debugging information names the sources; the program itself holds no path of the build. (A
# build with the sanitizers names its sources in its instrumentation: nothing to check there.)
strip -o "$work/stripped" "$prefix/bin/vistolo"
if ! grep -qaF "__asan_init" "$work/stripped"; then
    ! grep -qaF "$(cd "$build" && pwd -P)" "$work/stripped" || fail "a build path is compiled in"
fi

mkdir -p "$work/c/Album" "$work/fb"
export E2E_FBDIR="$work/fb" QT_QPA_PLATFORM=xcb
start_xvfb || exit 1
# Only the installed data and the test's own: no data folder of the machine, where an installed
# package could answer in the prefix's place. The icon theme's index, which the theme's own
# package installs on a desktop, is the test's: the folders of application icons the prefix has.
theme=$work/theme/icons/hicolor
mkdir -p "$theme"
{
    dirs=""
    for size in 16 22 24 32 48 64 128 256; do dirs+="${size}x$size/apps,"; done
    printf '[Icon Theme]\nName=Hicolor\nComment=Fallback icon theme\nHidden=true\n'
    printf 'Directories=%sscalable/apps\n' "$dirs"
    for size in 16 22 24 32 48 64 128 256; do
        printf '\n[%sx%s/apps]\nSize=%s\nContext=Applications\nType=Threshold\n' \
            "$size" "$size" "$size"
    done
    printf '\n[scalable/apps]\nMinSize=1\nSize=128\nMaxSize=256\nContext=Applications\n'
    printf 'Type=Scalable\n'
} >"$theme/index.theme"
export XDG_DATA_DIRS="$prefix/share:$work/theme"
VISTOLO_DRIVES="C=$work/c|SISTEMA" "$prefix/bin/vistolo" &
pid=$!
id=$(wait_window "Vistolo") || fail "the installed program shows no window"
window_geometry "$id"
# The Desktop and Computer nodes show icons of the data's explorer.exe, whose screens are teal.
wait_tree_drawn "$win_x" $((win_x + win_w / 3)) "$win_y" $((win_y + win_h))
# The window's icon is the theme's, at several of its sizes (the data's camera.ico has only 32).
sizes=$(xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
grep -q 'Icon (64 x 64)' <<<"$sizes" && grep -q 'Icon (48 x 48)' <<<"$sizes" ||
    fail "the window's icon is not the theme's: $sizes"

xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool key Escape
wait_exit "$pid" || fail "the program did not end on Esc"
code=$exit_code
[ "$code" = 0 ] || fail "exit code $code"
echo "ok: installed, validated, and run from $prefix ($teal teal pixels in the tree)"
