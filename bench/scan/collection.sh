#!/usr/bin/env bash
# A big collection, as its owner meets it: the full list (every file's digest), the duplicates
# job (-d) and a second scan with --cache, beside the duplicate finders and a recursive MD5
# lister, warm; the full list, -d and jdupes cold; and each command's peak memory. Writes the
# hyperfine JSONs, memory.txt and a note on the machine into the results folder, and prints
# every command's time as a multiple of ours (above 1: we win).
#
# usage: bench/scan/collection.sh [BUILD_DIR] [RESULTS_DIR]
#   BUILD_DIR    a Release build holding pairvex-cli (default build/bench)
#   RESULTS_DIR  default bench/results/collection-<date>
# Env: TREE (default /usr), RUNS (warm runs, default 3), COLD_RUNS (default 1; 0: no cold
#      runs; they need root to drop the page cache), BEFORE (another pairvex-cli, e.g. an
#      older build, timed beside: its full list, -d and second scan with --cache), PARTS (default "warm memory cold").
# Needs the peers: bash scripts/setup.sh --bench
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
results=${2:-bench/results/collection-$(date -u +%Y%m%d-%H%M%S)}
tree=${TREE:-/usr}
runs=${RUNS:-3}
cold_runs=${COLD_RUNS:-1}
before=${BEFORE:-}
parts=" ${PARTS:-warm memory cold} "

source bench/common.sh
bench_setup "$build" "$results" jdupes rdfind fdupes duff rmlint rhash hyperfine
cache="$scratch/digests.sqlite"

{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "kernel: $(uname -r)"
    echo "tree: $tree, $(find "$tree" -type f 2>/dev/null | wc -l) files, $(du -sh --apparent-size "$tree" 2>/dev/null | cut -f1)"
    echo "pairvex-cli: $cli ($(git rev-parse --short HEAD))${before:+, before: $before}"
    echo "load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
} > "$results/machine.txt"
cat "$results/machine.txt"

# Every command writes its findings to /dev/null or a scratch file: the terminal is not timed.
# rmlint writes its own script and JSON into the working folder unless told where.
names=("pairvex-cli scan" "pairvex-cli scan -d" "pairvex-cli scan --cache (second)")
commands=("$cli scan -q $tree >/dev/null"
          "$cli scan -q -d $tree >/dev/null"
          "$cli scan -q --cache-file $cache $tree >/dev/null")
if [[ -n $before ]]; then
    names+=("before: scan" "before: scan -d" "before: scan --cache (second)")
    commands+=("$before scan -q $tree >/dev/null" "$before scan -q -d $tree >/dev/null"
               "$before scan -q --cache-file $cache $tree >/dev/null")
fi
names+=("jdupes -r" "rdfind" "fdupes -r" "duff -r" "rmlint" "rhash -r --md5")
commands+=("jdupes -r -q $tree >/dev/null"
           "rdfind -makeresultsfile false $tree >/dev/null"
           "fdupes -r -q $tree >/dev/null"
           "duff -r -q $tree >/dev/null"
           "rmlint -o fdupes:$scratch/rmlint.txt $tree >/dev/null"
           "rhash -r --md5 $tree >/dev/null")

args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done

report() {
    python3 - "$1" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
full, dup = runs[0]["mean"], runs[1]["mean"]
print("%-36s %8s %8s %8s %10s %10s" % ("", "mean s", "user s", "sys s", "/ scan", "/ scan -d"))
for r in runs:
    print("%-36s %8.2f %8.2f %8.2f %10.2f %10.2f" % (r["command"], r["mean"], r["user"], r["system"],
          r["mean"] / full, r["mean"] / dup))
PY
}
if [[ $parts == *" warm "* ]]; then
    echo
    echo "== warm: $runs runs after one warm-up each (the warm-up fills the cache of the --cache run)"
    hyperfine --warmup 1 --runs "$runs" --style basic --ignore-failure \
        --export-json "$results/warm.json" "${args[@]}"
    report "$results/warm.json"
fi

if [[ $parts == *" memory "* ]]; then
    echo
    echo "== peak memory (one run each, warm; the --cache run finds the cache full)"
    : > "$results/memory.txt"
    [[ -f $cache ]] || bash -c "${commands[2]}" || true
    for i in "${!names[@]}"; do
        # Some peers exit 1 on a file they cannot read: the figure stands all the same.
        kb=$( { /usr/bin/time -f "%M" bash -c "${commands[$i]}" || true; } 2>&1 >/dev/null | tail -n 1)
        printf "%-36s %8s KiB\n" "${names[$i]}" "$kb" | tee -a "$results/memory.txt"
    done
    echo "cache on disk: $(stat -c %s "$cache") bytes for $(sqlite3 "$cache" 'SELECT count(*) FROM digests') records" |
        tee -a "$results/memory.txt"
fi

if ((cold_runs > 0)) && [[ $parts == *" cold "* ]]; then
    if (sync && echo 3 > /proc/sys/vm/drop_caches) 2>/dev/null; then
        echo
        echo "== cold: $cold_runs run(s) each, the page cache dropped before every run"
        cold=(-n "pairvex-cli scan" "$cli scan -q $tree >/dev/null"
              -n "pairvex-cli scan -d" "$cli scan -q -d $tree >/dev/null")
        [[ -n $before ]] && cold+=(-n "before: scan" "$before scan -q $tree >/dev/null")
        cold+=(-n "jdupes -r" "jdupes -r -q $tree >/dev/null")
        hyperfine --runs "$cold_runs" --style basic --ignore-failure \
            --prepare "sync; echo 3 > /proc/sys/vm/drop_caches" \
            --export-json "$results/cold.json" "${cold[@]}"
        report "$results/cold.json"
    else
        echo "cold runs skipped: the page cache cannot be dropped here (not root?)" |
            tee -a "$results/machine.txt"
    fi
fi
echo "load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/machine.txt"
echo
echo "results: $results"
