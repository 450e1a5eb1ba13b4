#!/usr/bin/env bash
# The slideshow benchmark on a screen of 1920 x 1080 (a private Xvfb), with 4000 x 3000 photos
# made by the viewer's benchmark. Usage: bench/slideshow/run.sh [BUILD-FOLDER] [PHOTO-FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
photos=${2:-/tmp/vistolo-viewer-photos}

for t in viewer_bench slideshow_bench; do
    [ -x "$build/bench/${t%_bench}/$t" ] || cmake --build "$build" --target "$t" -j8 >/dev/null
done
"$build/bench/viewer/viewer_bench" --make "$photos"
# The show's 30 pictures: the 4000 x 3000 ones, in a folder of their own.
show=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$show"' EXIT
mkdir "$show/show"
for f in $(ls "$photos"/a*.jpg | head -n 30); do ln "$f" "$show/show/" 2>/dev/null || cp "$f" "$show/show/"; done

. "$here/../../tests/e2e/xvfb.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
start_xvfb
cat "$show"/show/*.jpg >/dev/null
QT_QPA_PLATFORM=xcb "$build/bench/slideshow/slideshow_bench" "$show/show" 2>/dev/null
