#!/usr/bin/env bash
# The fill of the thumbnail sheet with no screen reader and with one listening, side by side, and
# the refill that takes the sheet away after the reader has read all of it, measured from outside
# the real program (reader_fill.py), on a folder of small pictures that this script makes once.
# Usage: bench/accessibility/run.sh [BUILD-FOLDER] [PICTURE-FOLDER] [COUNT] [RUNS] [DISPLAY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
pictures=${2:-/tmp/vistolo-bench-reader}
count=${3:-5000}
runs=${4:-5}
display=${5:-:241}

"$here/../../scripts/install-packages" xvfb xdotool x11-utils at-spi2-core python3-pyatspi
cmake --build "$build" --target accessibility_bench vistolo -j4 >/dev/null
"$build/bench/accessibility/accessibility_bench" --make "$pictures" "$count" 2>/dev/null
# The start selects the drive's first folder; the key press goes from it up to the drive.
mkdir -p "$pictures/Album"
echo "folder: $pictures ($(ls "$pictures" | grep -c '\.jpg$') JPEGs of 160 x 120); cores: $(nproc)"
echo "load: $(uptime)"
/usr/bin/python3 "$here/reader_fill.py" "$build/vistolo" "$pictures" "$runs" "$display"
echo "load: $(uptime)"
