#!/usr/bin/env bash
# The fill of progressive JPEGs beside baseline ones of the same pictures, in one run:
#   - 20 JPEGs of 50 MP (8660 x 5774), progressive and baseline: the fill (median of 3, each in a
#     process of its own, bench/memory/progressive_bench) and its peak resident memory, beside
#     `djpeg -scale 1/8` of the same files on all cores at once;
#   - 300 photos of 12 MP (4000 x 3000), progressive and baseline: the fill (median of 5,
#     bench/sheet/fill_bench), beside djpeg on all cores.
# With a second build folder, its program's fills are printed beside (the same files, the same
# run), say a build of the commit before a change.
# Usage: bench/sheet/progressive.sh [BUILD-FOLDER] [OTHER-BUILD-FOLDER] [PHOTO-ROOT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
other=${2:-}
root=${3:-/tmp/vistolo-bench-progressive}

"$here/../../scripts/install-packages" libjpeg-turbo-progs bc
cmake --build "$build" --target progressive_bench fill_bench -j"$(nproc)" >/dev/null
export QT_QPA_PLATFORM=offscreen
"$build/bench/memory/progressive_bench" --make "$root/p50" 20
"$build/bench/memory/progressive_bench" --make "$root/b50" 20 --baseline
"$build/bench/sheet/fill_bench" --make "$root/p12" 300 --progressive
"$build/bench/sheet/fill_bench" --make "$root/b12" 300
cores=$(nproc)

# djpeg_all FOLDER: seconds for `djpeg -scale 1/8` of every JPEG of the folder on all cores.
djpeg_all() {
    cat "$1"/*.jpg >/dev/null
    local start end
    start=$(date +%s.%N)
    ls "$1"/*.jpg | xargs -P "$cores" -n 1 sh -c 'djpeg -scale 1/8 "$1" >/dev/null' sh
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

# fill50 BUILD FOLDER: the median fill in seconds of 3 runs, and the largest peak in MB.
fill50() {
    local times=() peak=0 out t m
    cat "$2"/*.jpg >/dev/null
    for _ in 1 2 3; do
        out=$("$1/bench/memory/progressive_bench" --fill "$2" 2>/dev/null)
        t=$(sed -n 's/fill of [0-9]* files: \([0-9.]*\) s/\1/p' <<<"$out")
        m=$(sed -n 's/peak resident memory: \([0-9]*\) MB/\1/p' <<<"$out")
        times+=("$t")
        [ "$m" -le "$peak" ] || peak=$m
    done
    printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)" "$peak"
}

# fill12 BUILD FOLDER: the median fill in seconds of 5 runs, and the peak in MB.
fill12() {
    local out
    cat "$2"/*.jpg >/dev/null
    out=$("$1/bench/sheet/fill_bench" --fill "$2" 5 2>/dev/null)
    printf '%s %s\n' "$(sed -n 's/.*median \([0-9.]*\) s.*/\1/p' <<<"$out")" \
        "$(sed -n 's/peak resident memory: \([0-9]*\) MB/\1/p' <<<"$out" | head -1)"
}

echo "$(uptime); $cores cores; page cache warm"
printf '%-26s | %-22s' files "fill, peak"
[ -z "$other" ] || printf ' | %-22s' "fill, peak (other)"
printf ' | %s\n' "djpeg -scale 1/8 on all cores"
for set in p50 b50 p12 b12; do
    case $set in
    p50) name="20 progressive 50 MP" ;;
    b50) name="20 baseline 50 MP" ;;
    p12) name="300 progressive 12 MP" ;;
    b12) name="300 baseline 12 MP" ;;
    esac
    if [ "${set#?}" = 50 ]; then fill=fill50; else fill=fill12; fi
    read -r t m <<<"$($fill "$build" "$root/$set")"
    printf '%-26s | %7.2f s, %5s MB   ' "$name" "$t" "$m"
    eval "fill_$set=$t"
    if [ -n "$other" ]; then
        read -r t m <<<"$($fill "$other" "$root/$set")"
        printf ' | %7.2f s, %5s MB   ' "$t" "$m"
    fi
    d=$(djpeg_all "$root/$set")
    eval "djpeg_$set=$d"
    printf ' | %.2f s\n' "$d"
done
# shellcheck disable=SC2154 # set through eval above
{
    printf 'progressive / baseline, 50 MP: %.2f (target at most 1.5)\n' \
        "$(echo "$fill_p50 / $fill_b50" | bc -l)"
    printf 'progressive 50 MP / djpeg on all cores: %.2f (target at most 1)\n' \
        "$(echo "$fill_p50 / $djpeg_p50" | bc -l)"
    printf 'progressive / baseline, 12 MP: %.2f (target at most 1.2)\n' \
        "$(echo "$fill_p12 / $fill_b12" | bc -l)"
}
