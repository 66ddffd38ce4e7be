#!/usr/bin/env bash
# Prints the widths of Windows test programs this machine can run under Wine: "64", or
# "32 64" where the kernel runs 32-bit x86 programs itself. PAIRVEX_WINE_WIDTHS (for
# example "64", "32" or "32 64") forces the choice.
set -euo pipefail

if [[ -n "${PAIRVEX_WINE_WIDTHS:-}" ]]; then
    echo "$PAIRVEX_WINE_WIDTHS"
    exit 0
fi

# The probe: a 91-byte 32-bit x86 program that only exits with 0. Programs of that kind
# that an emulator registered with binfmt_misc would run do not count: 32-bit Wine is far
# too slow and unstable there.
runs_32bit() {
    local binfmt=/proc/sys/fs/binfmt_misc entry
    for entry in "$binfmt"/*; do
        [[ -f $entry && $entry != */register && $entry != */status ]] || continue
        if grep -qx enabled "$entry" && grep -q '^magic 7f454c46010101' "$entry"; then
            return 1
        fi
    done
    local probe
    probe=$(mktemp /tmp/pairvex-probe32.XXXXXX)
    printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\x31\xc0\x40\xcd\x80' >"$probe"
    chmod +x "$probe"
    local status=0
    "$probe" 2>/dev/null || status=$?
    rm -f "$probe"
    return "$status"
}

if runs_32bit; then echo "32 64"; else echo "64"; fi
