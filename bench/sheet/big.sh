#!/usr/bin/env bash
# The fill of the thumbnail sheet on big folders of small pictures: 5,000 to 100,000 JPEGs of
# 640 x 480, each a file of its own (copies of 64 pictures that differ in a comment: a real folder
# of 40,000 such is some 2 GB, which the page cache may not hold). Each folder is filled by a
# process of its own, so that each peak resident memory is its own: warm (the median of RUNS,
# the files in the page cache), and cold, once, right after the page cache is dropped (run as
# root). Then how the window answers during the largest fill and a fast scroll through it.
# Usage: bench/sheet/big.sh [BUILD-FOLDER] [ROOT-FOLDER] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
root=${2:-/tmp/vistolo-bench-small}
runs=${3:-3}
sizes=(${VISTOLO_BIG_SIZES:-5000 40000 100000})

"$here/../../scripts/install-packages" bc
bench="$build/bench/sheet/fill_bench"
cmake --build "$build" --target fill_bench -j"$(nproc)" >/dev/null

cold_runs=0
[ "$(id -u)" -eq 0 ] && cold_runs=1
declare -A fill rss gui coldfill coldrss
for n in "${sizes[@]}"; do
    "$bench" --make-small "$root/n$n" "$n"
    out=$("$bench" --fill "$root/n$n" "$runs" 2>/dev/null)
    fill[$n]=$(sed -n 's/.*median \([0-9.]*\) s.*/\1/p' <<<"$out")
    rss[$n]=$(sed -n 's/peak resident memory: \([0-9]*\) MB/\1/p' <<<"$out")
    # The GUI thread's own processor time in a fill (the median of the runs): what other
    # processes on the machine change least, and where a cost that grows with the folder shows.
    gui[$n]=$(sed -n 's/.*GUI thread worked \([0-9.]*\) s.*/\1/p' <<<"$out" | sort -n |
        awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    coldfill[$n]=- coldrss[$n]=-
    if [ "$cold_runs" = 1 ]; then
        sync
        echo 3 >/proc/sys/vm/drop_caches
        out=$("$bench" --fill "$root/n$n" 1 2>/dev/null)
        coldfill[$n]=$(sed -n 's/.*median \([0-9.]*\) s.*/\1/p' <<<"$out")
        coldrss[$n]=$(sed -n 's/peak resident memory: \([0-9]*\) MB/\1/p' <<<"$out")
    fi
done

per() { [ "$1" = - ] && echo - || printf '%.3f' "$(echo "$1 * 1000 / $2" | bc -l)"; }
echo "cores: $(nproc); warm: median of $runs fills each; cold: one fill after the page cache is dropped"
printf '%8s | %10s %10s %10s %8s | %10s %10s %8s\n' pictures "fill warm" "per thumb" \
    "GUI thread" memory "fill cold" "per thumb" memory
for n in "${sizes[@]}"; do
    printf '%8d | %8.2f s %7s ms %7s ms %5d MB | %8s s %7s ms %5s MB\n' "$n" "${fill[$n]}" \
        "$(per "${fill[$n]}" "$n")" "$(per "${gui[$n]}" "$n")" "${rss[$n]}" "${coldfill[$n]}" \
        "$(per "${coldfill[$n]}" "$n")" "${coldrss[$n]}"
done
first=${sizes[0]}
last=${sizes[-1]}
printf 'per thumbnail at %d / at %d, warm: %.2f (target at most 1.3)\n' "$last" "$first" \
    "$(echo "(${fill[$last]} / $last) / (${fill[$first]} / $first)" | bc -l)"
printf 'the GUI thread per thumbnail at %d / at %d: %.2f\n' "$last" "$first" \
    "$(echo "(${gui[$last]} / $last) / (${gui[$first]} / $first)" | bc -l)"
printf 'peak resident memory at %d: %d MB (target under 400)\n' "$last" "${rss[$last]}"

echo "answers at $last (target under 50 ms):"
"$bench" --probe "$root/n$last" 2>/dev/null
