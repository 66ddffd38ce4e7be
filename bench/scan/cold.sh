#!/usr/bin/env bash
# Cold cache: `pairvex-cli scan` with every core beside the walk's thread alone (-j 1) and
# rhash, each run after the generated tree's pages were evicted from the page cache. Where
# /proc/sys/vm/drop_caches may be written the whole cache is dropped instead; otherwise only
# the tree's own pages go (posix_fadvise DONTNEED), which leaves other users' cache alone.
#
# usage: bench/scan/cold.sh [BUILD_DIR] [RESULTS_DIR]   (the tree of compare.sh must exist)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
results=${2:-bench/results/scan-cold-$(date -u +%Y%m%d-%H%M%S)}
tree=${TREE:-/tmp/pairvex-scan-tree}
runs=${RUNS:-3}
cli=$(find "$build" -name pairvex-cli -type f -perm -u+x | head -n 1)
[[ -n $cli && -f $tree.complete ]] || { echo "run compare.sh first (tree) and build pairvex-cli" >&2; exit 1; }
mkdir -p "$results"

evict="python3 -c 'import os,sys
for d,_,fs in os.walk(sys.argv[1]):
    for f in fs:
        fd=os.open(os.path.join(d,f),os.O_RDONLY); os.posix_fadvise(fd,0,0,os.POSIX_FADV_DONTNEED); os.close(fd)' $tree"
if (echo 3 > /proc/sys/vm/drop_caches) 2>/dev/null; then
    evict="sync; echo 3 > /proc/sys/vm/drop_caches"
fi
echo "evict: $evict" > "$results/machine.txt"
echo "cores: $(nproc)" >> "$results/machine.txt"
hyperfine --runs "$runs" --style basic --prepare "$evict" --export-json "$results/cold.json" \
    -n "pairvex-cli scan" "$cli scan -q $tree >/dev/null" \
    -n "pairvex-cli scan -j 1" "$cli scan -q -j 1 $tree >/dev/null" \
    -n "rhash -r --md5" "rhash -r --md5 $tree >/dev/null"
python3 - "$results/cold.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
ours = runs[0]["mean"]
for r in runs:
    print("%-24s %8.3f s   %.2f" % (r["command"], r["mean"], r["mean"] / ours))
PY
