#!/usr/bin/env bash
# The viewer benchmark on a screen of 1920 x 1080 (a private Xvfb), with the photos it makes.
# Usage: bench/viewer/run.sh [BUILD-FOLDER] [PHOTO-FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
photos=${2:-/tmp/vistolo-viewer-photos}

bench="$build/bench/viewer/viewer_bench"
[ -x "$bench" ] || cmake --build "$build" --target viewer_bench -j8 >/dev/null
"$bench" --make "$photos"
echo "folder: $photos ($(ls "$photos"/*.jpg | wc -l) JPEGs, $(du -sh "$photos" | cut -f1)); cores: $(nproc)"

. "$here/../../tests/e2e/xvfb.bash"
E2E_SCREEN_W=1920
E2E_SCREEN_H=1080
trap stop_xvfb EXIT
start_xvfb
cat "$photos"/*.jpg >/dev/null # the page cache warm, as for a folder just browsed
QT_QPA_PLATFORM=xcb "$bench" --run "$photos" 2>/dev/null
