#!/usr/bin/env bash
# The fill benchmark of the thumbnail sheet, with its two references on the same files:
#   - the scaled-decode limit: the sum of the times of `djpeg -scale 1/8` over the files,
#     divided by the number of cores (and, for what the machine really gives in parallel, the
#     same decodes run on all cores at once);
#   - Debian's vipsthumbnail making 94-pixel thumbnails of the same files.
# Usage: bench/sheet/run.sh [BUILD-FOLDER] [PHOTO-FOLDER] [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
photos=${2:-/tmp/vistolo-bench-photos}
count=${3:-300}

"$here/../../scripts/install-packages" libjpeg-turbo-progs libvips-tools bc

bench="$build/bench/sheet/fill_bench"
[ -x "$bench" ] || cmake --build "$build" --target fill_bench -j"$(nproc)" >/dev/null
"$bench" --make "$photos" "$count"
cores=$(nproc)
echo "folder: $photos ($(ls "$photos"/*.jpg | wc -l) JPEGs, $(du -sh "$photos" | cut -f1)); cores: $cores"

out=$("$bench" --fill "$photos" 5 2>/dev/null)
echo "$out"
fill=$(sed -n 's/.*median \([0-9.]*\) s.*/\1/p' <<<"$out")
rss=$(sed -n 's/peak resident memory: \([0-9]*\) MB/\1/p' <<<"$out")

# Warm the page cache the same way for the references.
cat "$photos"/*.jpg >/dev/null
start=$(date +%s.%N)
for f in "$photos"/*.jpg; do djpeg -scale 1/8 "$f" >/dev/null; done
end=$(date +%s.%N)
djpeg_sum=$(echo "$end - $start" | bc -l)
limit=$(echo "$djpeg_sum / $cores" | bc -l)
start=$(date +%s.%N)
ls "$photos"/*.jpg | xargs -P "$cores" -n 8 sh -c 'for f; do djpeg -scale 1/8 "$f" >/dev/null; done' sh
end=$(date +%s.%N)
djpeg_parallel=$(echo "$end - $start" | bc -l)

thumbs=$(mktemp -d)
start=$(date +%s.%N)
vipsthumbnail -s 94 -o "$thumbs/%s.jpg" "$photos"/*.jpg
end=$(date +%s.%N)
rm -rf "$thumbs"
vips=$(echo "$end - $start" | bc -l)

printf 'scaled-decode limit: %.3f s (djpeg -scale 1/8: %.3f s in all, / %d cores)\n' "$limit" "$djpeg_sum" "$cores"
printf 'the same decodes on all cores at once: %.3f s\n' "$djpeg_parallel"
printf 'vipsthumbnail -s 94: %.3f s\n' "$vips"
printf 'fill / limit: %.2f (target at most 1.2)\n' "$(echo "$fill / $limit" | bc -l)"
printf 'fill / decodes on all cores: %.2f\n' "$(echo "$fill / $djpeg_parallel" | bc -l)"
printf 'vipsthumbnail / fill: %.1f (target at least 2.5)\n' "$(echo "$vips / $fill" | bc -l)"
printf 'peak resident memory: %s MB (target under 400)\n' "$rss"

# The same photos as a camera stores them, with an embedded 160 x 120 EXIF thumbnail.
"$bench" --make "$photos-exif" "$count" --exif
echo "with EXIF thumbnails ($photos-exif):"
"$bench" --fill "$photos-exif" 5 2>/dev/null | sed 's/$/  (target under 1 s)/;2s/  (target under 1 s)//' 
