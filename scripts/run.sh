#!/usr/bin/env bash
# Builds the Linux programs and starts the desktop program, build/native/app/qt/pairvex
# (the command-line companion's help where the desktop program is not built).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/native -G Ninja >/dev/null
cmake --build build/native -j "$(nproc)"
if [[ -x build/native/app/qt/pairvex ]]; then
    exec build/native/app/qt/pairvex "$@"
elif [[ -x build/native/app/cli/pairvex-cli ]]; then
    exec build/native/app/cli/pairvex-cli "$@"
fi
echo "Built: build/native (no program to start yet)"
