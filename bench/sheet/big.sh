#!/usr/bin/env bash
# The fill of the thumbnail sheet on big folders of small pictures: 5,000 to 40,000 JPEGs of
# 640 x 480 (hard links to 64 different ones), each folder filled by a process of its own so that
# each peak resident memory is its own; then how the window answers during the 40,000 fill and
# a fast scroll through it.
# Usage: bench/sheet/big.sh [BUILD-FOLDER] [ROOT-FOLDER] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
root=${2:-/tmp/vistolo-bench-small}
runs=${3:-3}
sizes=(5000 10000 20000 40000)

"$here/../../scripts/install-packages" bc
bench="$build/bench/sheet/fill_bench"
[ -x "$bench" ] || cmake --build "$build" --target fill_bench -j"$(nproc)" >/dev/null

declare -A fill rss
for n in "${sizes[@]}"; do
    "$bench" --make-small "$root/n$n" "$n"
    out=$("$bench" --fill "$root/n$n" "$runs" 2>/dev/null)
    fill[$n]=$(sed -n 's/.*median \([0-9.]*\) s.*/\1/p' <<<"$out")
    rss[$n]=$(sed -n 's/peak resident memory: \([0-9]*\) MB/\1/p' <<<"$out")
done

echo "cores: $(nproc); median of $runs fills each"
printf '%8s %10s %15s %12s\n' pictures fill "per thumbnail" "peak memory"
for n in "${sizes[@]}"; do
    printf '%8d %8.2f s %12.3f ms %9d MB\n' "$n" "${fill[$n]}" \
        "$(echo "${fill[$n]} * 1000 / $n" | bc -l)" "${rss[$n]}"
done
first=${sizes[0]}
last=${sizes[-1]}
printf 'per thumbnail at %d / at %d: %.2f (target at most 1.3)\n' "$last" "$first" \
    "$(echo "(${fill[$last]} / $last) / (${fill[$first]} / $first)" | bc -l)"
printf 'fill of %d: %.2f s (target under 20 s)\n' "$last" "${fill[$last]}"
printf 'peak resident memory at %d: %d MB (target under 400)\n' "$last" "${rss[$last]}"

echo "answers at $last (target under 50 ms):"
"$bench" --probe "$root/n$last" 2>/dev/null
