#!/usr/bin/env bash
# The fill of 300 photos of 12 MP carrying an embedded colour profile (Adobe RGB (1998), colord's,
# in APP2 segments as cameras write it) against the same photos without one: each photo's
# profile read and its thumbnail converted to the screen's colours on the decoding workers.
# Prints both medians and their ratio (target at most 1.1).
# Usage: bench/sheet/profiles.sh [BUILD-FOLDER] [PHOTO-FOLDER] [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
photos=${2:-/tmp/vistolo-bench-photos}
count=${3:-300}

"$here/../../scripts/install-packages" colord-data bc
profile=/usr/share/color/icc/colord/AdobeRGB1998.icc

bench="$build/bench/sheet/fill_bench"
[ -x "$bench" ] || cmake --build "$build" --target fill_bench -j"$(nproc)" >/dev/null
"$bench" --make "$photos" "$count"
"$bench" --make "$photos-icc" "$count" --icc "$profile"
echo "$(uptime)"

median() { "$bench" --fill "$1" 5 2>/dev/null | sed -n 's/.*median \([0-9.]*\) s.*/\1/p'; }
plain=$(median "$photos")
tagged=$(median "$photos-icc")
printf 'fill of %d photos without a profile: %.3f s\n' "$count" "$plain"
printf 'fill of %d photos in Adobe RGB, converted: %.3f s\n' "$count" "$tagged"
printf 'with profiles / without: %.2f (target at most 1.1)\n' "$(echo "$tagged / $plain" | bc -l)"
