#!/usr/bin/env bash
# Times one search over a tree of 20,000 small files and three files of 100 MiB, warm
# cache, beside `rhash -r --md5` and `find | xargs md5sum` over the same tree.
#
# usage: bench/search/compare.sh [BUILD_DIR] [TREE_DIR]
#   BUILD_DIR  a -DPAIRVEX_BENCH=ON Release build (default build/bench)
#   TREE_DIR   where the tree is made, kept between runs (default /tmp/pairvex-bench-tree);
#              a folder of your own is searched as it is, never changed
# Needs rhash and hyperfine (apt-get install rhash hyperfine).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
tree=${2:-/tmp/pairvex-bench-tree}
runner=$build/bench/search/search_runner
[[ -x $runner ]] || { echo "build $runner first" >&2; exit 1; }

source bench/tree.sh
# 200 folders of 100 files, 0 to 16 KiB each, about one in five a copy of another;
# three files of 100 MiB, the third a copy of the first.
bench_tree "$tree" 200 100 16384 4 --big 2 --nested

echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh --apparent-size "$tree" | cut -f1)"
"$runner" "$tree"
hyperfine --warmup 2 --runs 5 --style basic \
    -n pairvex "$runner $tree" \
    -n "rhash -r --md5" "rhash -r --md5 $tree >/dev/null" \
    -n "find | xargs md5sum" "find $tree -type f -print0 | xargs -0 md5sum >/dev/null"
