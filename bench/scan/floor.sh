#!/usr/bin/env bash
# What a second scan with --cache cannot go below: listing the tree and taking every file's
# size, inode and times, with find -printf, on one core and split over two (the tree's
# top-level folders in two halves of about equal entries), beside pairvex-cli's first scan and
# its second scan with --cache, in one hyperfine run, warm.
#
# usage: bench/scan/floor.sh [BUILD_DIR] [TREE] [RESULTS_DIR]
#   BUILD_DIR    a Release build holding pairvex-cli (default build/bench)
#   TREE         default /usr
#   RESULTS_DIR  default bench/results/floor-<date>
# Env: RUNS (default 8).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
tree=$(realpath "${2:-/usr}")
results=${3:-bench/results/floor-$(date -u +%Y%m%d-%H%M%S)}
runs=${RUNS:-8}
source bench/common.sh
bench_setup "$build" "$results" hyperfine
cache=$scratch/digests.sqlite
stamps="-printf '%s %i %T@ %C@\n'"

# The halves: the largest top-level entries first, each to the half with fewer entries so far.
first=()
second=()
count1=0
count2=0
while read -r count path; do
    if ((count1 <= count2)); then first+=("$path"); count1=$((count1 + count)); else second+=("$path"); count2=$((count2 + count)); fi
done < <(for entry in "$tree"/* "$tree"/.[!.]*; do
             [[ -e $entry || -L $entry ]] || continue
             echo "$(find "$entry" 2>/dev/null | wc -l) $(printf %q "$entry")"
         done | sort -rn)
both="find ${first[*]} $stamps >/dev/null & find ${second[*]} $stamps >/dev/null; wait"

{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "tree: $tree; halves of $count1 and $count2 entries"
    echo "pairvex-cli: $cli ($(git rev-parse --short HEAD))"
    echo "load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
} > "$results/machine.txt"
cat "$results/machine.txt"
"$cli" scan -q --cache-file "$cache" "$tree" >/dev/null
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$results/floor.json" \
    -n "pairvex-cli scan" "$cli scan -q $tree >/dev/null" \
    -n "pairvex-cli scan --cache (second)" "$cli scan -q --cache-file $cache $tree >/dev/null" \
    -n "find -printf, one core" "find $tree $stamps >/dev/null" \
    -n "find -printf, two halves at once" "$both"
echo "load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/machine.txt"
echo "results: $results"
