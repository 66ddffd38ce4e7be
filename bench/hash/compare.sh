#!/usr/bin/env bash
# `pairvex-cli hash` of one 256 MiB file, warm cache, per algorithm beside the usual
# command-line tools for it (openssl dgst, coreutils' *sum, rhash) and, for CRC-32, zlib's
# crc32 (crc32_reference). Writes one hyperfine JSON per algorithm and a note on the machine
# into the results folder, then prints each tool's time as a multiple of ours (above 1: we
# win).
#
# usage: bench/hash/compare.sh [BUILD_DIR] [RESULTS_DIR]
#   BUILD_DIR    a -DPAIRVEX_BENCH=ON Release build (default build/bench)
#   RESULTS_DIR  default bench/results/hash-<date>
# Env: FILE (default /tmp/pairvex-hash-256M), RUNS (default 10), ALGOS (default: all).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
results=${2:-bench/results/hash-$(date -u +%Y%m%d-%H%M%S)}
file=${FILE:-/tmp/pairvex-hash-256M}
runs=${RUNS:-10}
# MD2 (no peer; about 40 s a run) only when named.
algos=${ALGOS:-crc32 md4 md5 sha1 sha256 sha384 sha512 gost}

cli=$(find "$build" -name pairvex-cli -type f -perm -u+x | head -n 1)
crc=$build/bench/hash/crc32_reference
[[ -n $cli && -x $crc ]] || { echo "build pairvex-cli and crc32_reference in $build first" >&2; exit 1; }
mkdir -p "$results"
[[ -f $file ]] || head -c $((256 << 20)) /dev/urandom > "$file"

{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "vector: $(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' | grep -xE 'avx2|avx512f|avx512bw|pclmulqdq|vpclmulqdq|sha_ni' | tr '\n' ' ')"
    echo "kernel: $(uname -r)"
    echo "pairvex-cli: $cli ($(git rev-parse --short HEAD))"
    echo "file: $file, $(stat -c %s "$file") bytes, warm cache"
} > "$results/machine.txt"
cat "$results/machine.txt"

for a in $algos; do
    peers=()
    case $a in
        crc32) peers=(-n "zlib crc32" "$crc $file" -n "rhash --crc32" "rhash --crc32 $file") ;;
        md4)
            peers=(-n "rhash --md4" "rhash --md4 $file")
            # OpenSSL 3 keeps MD4 in its legacy provider, often not installed.
            if openssl dgst -md4 /dev/null >/dev/null 2>&1; then
                peers+=(-n "openssl dgst -md4" "openssl dgst -md4 $file")
            fi
            ;;
        md5 | sha1 | sha256 | sha384 | sha512)
            peers=(-n "openssl dgst -$a" "openssl dgst -$a $file" -n "${a}sum" "${a}sum $file"
                   -n "rhash --$a" "rhash --$a $file")
            ;;
        gost) peers=(-n "rhash --gost94" "rhash --gost94 $file") ;;
        md2) peers=() ;;
    esac
    echo
    echo "== $a"
    hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$results/$a.json" \
        -n "pairvex-cli hash -a $a" "$cli hash -a $a $file" "${peers[@]}" >/dev/null
    python3 - "$results/$a.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
ours = runs[0]["mean"]
cpu = runs[0]["user"] + runs[0]["system"]
for r in runs:
    print("%-28s %8.1f ms  user %6.1f  sys %6.1f   time/ours %.2f  cpu/ours %.2f" % (
        r["command"], r["mean"] * 1e3, r["user"] * 1e3, r["system"] * 1e3, r["mean"] / ours,
        (r["user"] + r["system"]) / cpu))
PY
done
echo
echo "results: $results"
