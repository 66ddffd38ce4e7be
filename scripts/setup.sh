#!/usr/bin/env bash
# Installs what building and testing Pairvex needs on a Debian 12 machine (as root).
# Quick when everything is there already.
set -euo pipefail

packages=(build-essential cmake ninja-build git googletest libgtest-dev libgmock-dev
          g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
          g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
          wine wine64 wine32:i386
          qt6-base-dev qt6-translations-l10n libgl-dev libcli11-dev
          nlohmann-json3-dev jq jdupes fdupes python3 libsqlite3-dev
          xvfb xauth dash diffutils
          help2man lintian desktop-file-utils appstream man-db librsvg2-bin imagemagick file unzip
          gettext locales libc-l10n)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(libbenchmark-dev libssl-dev zlib1g-dev librhash-dev rhash hyperfine jdupes rdfind fdupes duff rmlint
               openssl coreutils python3-matplotlib)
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

# pairvex-cli's tests run it under LANG=fr_FR.UTF-8 as well as under C.
if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf8'; then
    echo "setup: generating the fr_FR.UTF-8 locale" >&2
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
