#!/usr/bin/env bash
# Installs what building and testing Pairvex needs on a Debian 12 machine (as root).
# Quick when everything is there already.
set -euo pipefail

packages=(build-essential cmake ninja-build git googletest libgtest-dev libgmock-dev
          g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
          wine wine32:i386 wine64
          qt6-base-dev qt6-translations-l10n libgl-dev libcli11-dev
          xvfb xauth)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(libbenchmark-dev libssl-dev zlib1g-dev librhash-dev rhash hyperfine jdupes rdfind fdupes openssl coreutils)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}" >&2
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# 32-bit Wine needs a kernel that runs 32-bit x86 programs. Where it cannot (no IA-32
# emulation), run them through qemu-i386, registered with binfmt_misc.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    if ! command -v qemu-i386 >/dev/null; then
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends qemu-user >/dev/null
    fi
    binfmt=/proc/sys/fs/binfmt_misc
    [[ -e $binfmt/register ]] || $sudo mount -t binfmt_misc binfmt_misc $binfmt
    if [[ ! -e $binfmt/qemu-i386 ]]; then
        echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:' |
            $sudo tee $binfmt/register >/dev/null
    fi
    /usr/lib/wine/wine --version >/dev/null
fi
