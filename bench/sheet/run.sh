#!/usr/bin/env bash
# The benchmarks of the thumbnail sheet, printed side by side in one run:
#   - the fill of 300 photos of 12 MP against its two references on the same files: the
#     scaled-decode limit (the sum of the times of `djpeg -scale 1/8` over the files, divided by
#     the number of cores, and the same decodes run on all cores at once) and Debian's
#     vipsthumbnail making 94-pixel thumbnails of the same files on all cores (one process per
#     core, as the fill uses them all; one process alone is printed beside it);
#   - the first screen of those photos at 1920 x 1080, on the screen (first_screen.sh): warm,
#     cold and with the desktop's shared thumbnails;
#   - the big folders of distinct small files, warm and cold (big.sh; VISTOLO_BIG_SIZES and the
#     runs there);
#   - 20 progressive JPEGs of 50 MP: the peak memory and what is held after the fill;
#   - progressive JPEGs beside baseline ones of the same pictures, 20 of 50 MP and 300 of 12 MP,
#     and beside djpeg on all cores (progressive.sh);
#   - the 300 photos with an embedded colour profile beside the same without (profiles.sh).
# Cold runs drop the page cache and need root.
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
vips_one=$(echo "$end - $start" | bc -l)
rm -rf "$thumbs" && thumbs=$(mktemp -d)
start=$(date +%s.%N)
ls "$photos"/*.jpg | xargs -P "$cores" -n 8 vipsthumbnail -s 94 -o "$thumbs/%s.jpg"
end=$(date +%s.%N)
rm -rf "$thumbs"
vips=$(echo "$end - $start" | bc -l)

printf 'scaled-decode limit: %.3f s (djpeg -scale 1/8: %.3f s in all, / %d cores)\n' "$limit" "$djpeg_sum" "$cores"
printf 'the same decodes on all cores at once: %.3f s\n' "$djpeg_parallel"
printf 'vipsthumbnail -s 94 on all cores: %.3f s (in one process: %.3f s)\n' "$vips" "$vips_one"
printf 'fill / limit: %.2f (target at most 1.2)\n' "$(echo "$fill / $limit" | bc -l)"
printf 'fill / decodes on all cores: %.2f\n' "$(echo "$fill / $djpeg_parallel" | bc -l)"
printf 'vipsthumbnail on all cores / fill: %.2f\n' "$(echo "$vips / $fill" | bc -l)"
printf 'peak resident memory: %s MB (target under 400)\n' "$rss"

# The same photos as a camera stores them, with an embedded 160 x 120 EXIF thumbnail.
"$bench" --make "$photos-exif" "$count" --exif
echo "with EXIF thumbnails ($photos-exif):"
"$bench" --fill "$photos-exif" 5 2>/dev/null | sed '1s/$/  (target under 1 s)/' 

echo
"$here/first_screen.sh" "$build" "$photos"

echo
echo "big folders of distinct files:"
"$here/big.sh" "$build"

echo
cmake --build "$build" --target progressive_bench -j"$(nproc)" >/dev/null
progressive=${photos}-progressive
QT_QPA_PLATFORM=offscreen "$build/bench/memory/progressive_bench" --make "$progressive" 20
echo "20 progressive JPEGs of 50 MP (targets: peak under 250 MB, after under 80 MB):"
QT_QPA_PLATFORM=offscreen "$build/bench/memory/progressive_bench" --fill "$progressive" 2>/dev/null

echo
"$here/progressive.sh" "$build" "" "$photos-sets"

echo
"$here/profiles.sh" "$build" "$photos" "$count"
