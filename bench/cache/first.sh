#!/usr/bin/env bash
# What --cache costs a first scan: `pairvex-cli scan` beside `scan --cache` with the cache
# removed before each run (so every run makes and fills a new cache), warm page cache, in one
# hyperfine run; prints the ratio. BEFORE (another pairvex-cli) adds its first --cache scan.
#
# usage: bench/cache/first.sh [BUILD_DIR] [TREE] [RESULTS_DIR]
#   BUILD_DIR    a Release build holding pairvex-cli (default build/bench)
#   TREE         default /usr
#   RESULTS_DIR  default bench/results/cache-first-<date>
# Env: RUNS (default 8).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
tree=${2:-/usr}
results=${3:-bench/results/cache-first-$(date -u +%Y%m%d-%H%M%S)}
runs=${RUNS:-8}
before=${BEFORE:-}
source bench/common.sh
bench_setup "$build" "$results" hyperfine
cache=$scratch/digests.sqlite
{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "tree: $tree"
    echo "pairvex-cli: $cli ($(git rev-parse --short HEAD))${before:+, before: $before}"
    echo "load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
} > "$results/machine.txt"
cat "$results/machine.txt"
args=(-n "scan" "$cli scan -q $tree >/dev/null"
      -n "scan --cache (new cache)" "$cli scan -q --cache-file $cache $tree >/dev/null")
[[ -n $before ]] && args+=(-n "before: scan --cache (new cache)"
                           "$before scan -q --cache-file $cache $tree >/dev/null")
hyperfine --warmup 1 --runs "$runs" --style basic --prepare "rm -f $cache $cache-wal $cache-shm" \
    --export-json "$results/first.json" "${args[@]}"
python3 - "$results/first.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
for r in runs[1:]:
    print("%-36s %.2fx the time of scan without the cache" % (r["command"], r["mean"] / runs[0]["mean"]))
PY
echo "load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/machine.txt"
