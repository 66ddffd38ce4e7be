#!/usr/bin/env bash
# A search of 200,000 small files through the desktop program's dialog (off screen; each run
# after the first searches again in the same window),
# beside `pairvex-cli scan -q -o /dev/null` of the same tree, warm cache; and the longest
# the dialog's user-interface thread kept events waiting while the rows arrived (see
# DialogBench.cpp). Writes what it prints and a note on the machine into the results folder.
# Targets: the dialog at most 1.1 times the command line's time; no stall of 100 ms.
#
# usage: bench/qt/compare.sh [BUILD_DIR] [TREE_DIR] [RUNS] [RESULTS_DIR]
#   BUILD_DIR    a -DPAIRVEX_BENCH=ON Release build (default build/bench)
#   TREE_DIR     where the tree is made, kept between runs (default /tmp/pairvex-qt-bench-tree);
#                a folder of your own (such as /usr) is searched as it is, never changed
#   RUNS         timed runs of each (default 5)
#   RESULTS_DIR  default bench/results/qt-<date>
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
tree=${2:-/tmp/pairvex-qt-bench-tree}
runs=${3:-5}
results=${4:-bench/results/qt-$(date -u +%Y%m%d-%H%M%S)}
dialog=$build/bench/qt/qt_dialog_bench
cli=$build/app/cli/pairvex-cli
for program in "$dialog" "$cli"; do
    [[ -x $program ]] || { echo "build $program first" >&2; exit 1; }
done

source bench/tree.sh
# 500 folders of 400 files, 0 to 2 KiB each, about one in five a copy of another.
bench_tree "$tree" 500 400 2048 6
mkdir -p "$results"
exec > >(tee "$results/output.txt") 2>&1
{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "kernel: $(uname -r)"
    echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "programs: $dialog, $cli ($(git rev-parse --short HEAD))"
    echo "cache: warm (each program runs once before timing)"
} > "$results/machine.txt"
cat "$results/machine.txt"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh --apparent-size "$tree" | cut -f1)"

# Best of RUNS after one warm-up, for each.
"$cli" scan -q -o /dev/null "$tree"
cli_times=()
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$cli" scan -q -o /dev/null "$tree"
    end=$(date +%s%N)
    cli_times+=("$(awk -v ns=$((end - start)) 'BEGIN {printf "%.3f", ns / 1e9}')")
    echo "pairvex-cli scan: ${cli_times[-1]} s"
done
best_cli=$(printf '%s\n' "${cli_times[@]}" | sort -g | head -1)

out=$("$dialog" "$tree" $((runs + 1)))
echo "$out"
# The dialog's first run is its warm-up.
best_dialog=$(echo "$out" | awk '/^run / && $2 != "1:" {print $3}' | sort -g | head -1)
# Over every run, the warm-up included.
figure() { echo "$out" | awk -v key="$1" '/^dialog:/ {for (i = 1; i < NF; ++i) if ($i == key) print $(i + 1)}'; }
stall=$(figure stall)
gap=$(figure gap)
late=$(figure sleep)

awk -v cli="$best_cli" -v dlg="$best_dialog" -v stall="$stall" -v gap="$gap" -v late="$late" 'BEGIN {
    printf "\n%-28s %10s %10s\n", "", "measured", "target"
    printf "%-28s %9.3fs %10s\n", "pairvex-cli scan (best)", cli, ""
    printf "%-28s %9.3fs %10s\n", "dialog search (best)", dlg, ""
    printf "%-28s %9.2fx %10s\n", "dialog / command line", dlg / cli, "<= 1.10x"
    printf "%-28s %8.1fms %10s\n", "longest UI stall", stall, "< 100ms"
    printf "%-28s %8.1fms %10s\n", "longest 1 ms tick gap", gap, ""
    printf "%-28s %8.1fms %10s\n", "latest 1 ms sleep, late by", late, ""
}'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "results: $results"
