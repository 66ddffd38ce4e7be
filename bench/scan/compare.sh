#!/usr/bin/env bash
# `pairvex-cli scan` (the full list, and -d: duplicates only) beside the duplicate finders and a recursive MD5 lister, warm cache,
# on two trees: a generated one (20,000 small files and four files of 100 MiB) and
# /usr/share. Writes one hyperfine JSON per tree and a note on the machine into the
# results folder, then prints each tool's time as a multiple of ours (above 1: we win).
#
# usage: bench/scan/compare.sh [-j N] [BUILD_DIR] [RESULTS_DIR]
#   BUILD_DIR    a Release build holding pairvex-cli (default build/bench)
#   RESULTS_DIR  default bench/results/scan-<date>
#   -j N         hashing threads for `scan` (default: every core)
# Env: TREE (generated tree, default /tmp/pairvex-scan-tree; a folder of your own is searched
#      as it is, never changed), RUNS (default 5),
#      TREES ("generated usr-share" by default; name one to run only it).
# Needs the peers: bash scripts/setup.sh --bench
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
if [[ "${1:-}" == "-j" ]]; then
    jobs=$2
    shift 2
fi
build=${1:-build/bench}
results=${2:-bench/results/scan-$(date -u +%Y%m%d-%H%M%S)}
tree=${TREE:-/tmp/pairvex-scan-tree}
runs=${RUNS:-5}
trees=${TREES:-generated usr-share}

cli=$(find "$build" -name pairvex-cli -type f -perm -u+x | head -n 1)
[[ -n $cli ]] || { echo "no pairvex-cli under $build: build it first" >&2; exit 1; }
for tool in jdupes rdfind fdupes duff rhash hyperfine; do
    command -v $tool >/dev/null || { echo "$tool missing: bash scripts/setup.sh --bench" >&2; exit 1; }
done
mkdir -p "$results"

source bench/tree.sh
# 200 folders of 100 files, 0 to 16 KiB each, about one in five a copy of another;
# four files of 100 MiB, the fourth a copy of the first.
bench_tree "$tree" 200 100 16384 4 --big 3 --nested

{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "vector: $(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' | grep -xE 'avx2|avx512f|avx512bw|pclmulqdq|vpclmulqdq|sha_ni' | tr '\n' ' ')"
    echo "kernel: $(uname -r)"
    echo "pairvex-cli: $cli ($(git rev-parse --short HEAD)), scan -j $jobs"
    echo "cache: warm (each command runs once before timing)"
} > "$results/machine.txt"
cat "$results/machine.txt"

# Tools that print their findings: all output to /dev/null, so the terminal is not timed.
scan_tree() {
    local name=$1 dir=$2
    echo
    echo "== $name: $dir, $(find "$dir" -type f 2>/dev/null | wc -l) files, $(du -sh --apparent-size "$dir" 2>/dev/null | cut -f1)"
    local jflag=()
    "$cli" scan --help 2>/dev/null | grep -q -- '-j' && jflag=(-j "$jobs")
    hyperfine --warmup 1 --runs "$runs" --style basic --ignore-failure \
        --export-json "$results/$name.json" \
        -n "pairvex-cli scan" "$cli scan -q ${jflag[*]} $dir >/dev/null" \
        -n "pairvex-cli scan -d" "$cli scan -q -d ${jflag[*]} $dir >/dev/null" \
        -n "jdupes -r" "jdupes -r -q $dir >/dev/null" \
        -n "rdfind" "rdfind -makeresultsfile false $dir >/dev/null" \
        -n "fdupes -r" "fdupes -r -q $dir >/dev/null" \
        -n "duff -r" "duff -r -q $dir >/dev/null" \
        -n "rhash -r --md5" "rhash -r --md5 $dir >/dev/null" \
        ${jflag:+-n "pairvex-cli scan -j 1" "$cli scan -q -j 1 $dir >/dev/null"}
    python3 - "$results/$name.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
ours = runs[0]["mean"]
cpu = runs[0]["user"] + runs[0]["system"]
print("%-24s %9s %9s %9s %12s %12s" % ("", "mean s", "user s", "sys s", "time / ours", "cpu / ours"))
for r in runs:
    print("%-24s %9.3f %9.3f %9.3f %12.2f %12.2f" % (r["command"], r["mean"], r["user"], r["system"],
          r["mean"] / ours, (r["user"] + r["system"]) / cpu))
PY
}

for t in $trees; do
    case $t in
        generated) scan_tree generated "$tree" ;;
        usr-share) scan_tree usr-share /usr/share ;;
        *) echo "unknown tree $t" >&2; exit 1 ;;
    esac
done
echo
echo "results: $results"
