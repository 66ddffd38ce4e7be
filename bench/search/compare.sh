#!/usr/bin/env bash
# Times one search over a tree of 20,000 small files and three files of 100 MiB, warm
# cache, beside `rhash -r --md5` and `find | xargs md5sum` over the same tree.
#
# usage: bench/search/compare.sh [BUILD_DIR] [TREE_DIR]
#   BUILD_DIR  a -DPAIRVEX_BENCH=ON Release build (default build/bench)
#   TREE_DIR   where the tree is made, kept between runs (default /tmp/pairvex-bench-tree)
# Needs rhash and hyperfine (apt-get install rhash hyperfine).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
tree=${2:-/tmp/pairvex-bench-tree}
runner=$build/bench/search/search_runner
[[ -x $runner ]] || { echo "build $runner first" >&2; exit 1; }

if [[ ! -f $tree.complete ]]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    # 200 folders of 100 files, 0 to 16 KiB each, about one in five a copy of another;
    # three files of 100 MiB, the third a copy of the first.
    python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(4)
made = []
for d in range(200):
    folder = os.path.join(root, "d%03d" % d, "sub" if d % 3 == 0 else "")
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        if made and rng.random() < 0.2:
            data = rng.choice(made)
        else:
            data = rng.randbytes(rng.randint(0, 16384))
            made.append(data)
        with open(os.path.join(folder, "f%03d.bin" % f), "wb") as out:
            out.write(data)
big = os.path.join(root, "big")
os.makedirs(big, exist_ok=True)
for name in ("a", "b"):
    with open(os.path.join(big, name), "wb") as out:
        for _ in range(100):
            out.write(rng.randbytes(1 << 20))
os.link(os.path.join(big, "a"), os.path.join(big, "c"))
PY
    touch "$tree.complete"
fi

echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh --apparent-size "$tree" | cut -f1)"
"$runner" "$tree"
hyperfine --warmup 2 --runs 5 --style basic \
    -n pairvex "$runner $tree" \
    -n "rhash -r --md5" "rhash -r --md5 $tree >/dev/null" \
    -n "find | xargs md5sum" "find $tree -type f -print0 | xargs -0 md5sum >/dev/null"
