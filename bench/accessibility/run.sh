#!/usr/bin/env bash
# The fill of the thumbnail sheet with accessibility off and on, side by side, on a folder of
# small pictures that this script makes once.
# Usage: bench/accessibility/run.sh [BUILD-FOLDER] [PICTURE-FOLDER] [COUNT] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
pictures=${2:-/tmp/vistolo-bench-small}
count=${3:-5000}
runs=${4:-5}

bench="$build/bench/accessibility/accessibility_bench"
[ -x "$bench" ] || cmake --build "$build" --target accessibility_bench -j"$(nproc)" >/dev/null
"$bench" --make "$pictures" "$count" 2>/dev/null
echo "folder: $pictures ($(ls "$pictures" | wc -l) JPEGs of 160 x 120); cores: $(nproc)"
"$bench" --fill "$pictures" "$runs" 2>/dev/null
