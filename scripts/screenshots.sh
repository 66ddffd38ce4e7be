#!/usr/bin/env bash
# Re-makes the README's pictures from the real programs: the Qt window after a search,
# the Windows window (64-bit build under Wine) after a search, the About box, and the
# scan chart when a scan benchmark result is given. Each program runs on an Xvfb display
# of its own and is driven with xdotool through a search of a made-up tree with duplicates.
#
# usage: scripts/screenshots.sh [SCAN_RESULTS_DIR]
#   SCAN_RESULTS_DIR  a folder of bench/scan/compare.sh (hyperfine JSON + machine.txt):
#                     also re-draws docs/scan-speed.svg from it
# Env: OUT (default docs), SKIP_SETUP=1 (do not call scripts/setup.sh)
# Run it again whenever something users see changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${OUT:-docs}
results=${1:-}
mkdir -p "$out"

sudo=""
[[ $(id -u) -eq 0 ]] || sudo=sudo
if [[ -z ${SKIP_SETUP:-} ]]; then
    bash scripts/setup.sh
    # The window manager gives the Qt window its title bar, as a desktop would; Wine
    # draws its frames' buttons with the symbol font of fonts-wine.
    need=()
    for p in python3 xdotool imagemagick openbox fonts-wine; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
    done
    if ((${#need[@]})); then
        echo "screenshots: installing ${need[*]}" >&2
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
    fi
    [[ -z $results ]] || bash scripts/setup.sh --bench
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[[ -f build/native/CMakeCache.txt ]] || cmake -S . -B build/native -G Ninja "${launcher[@]}"
cmake --build build/native --target pairvex
[[ -f build/win64/CMakeCache.txt ]] ||
    cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake "${launcher[@]}"
cmake --build build/win64 --target Pairvex
qt_app=$root/build/native/app/qt/pairvex
win_app=$root/build/win64/app/win32/Pairvex64.exe
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

work=$(mktemp -d /tmp/pairvex-shots.XXXXXX)
pids=()
cleanup() {
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    [[ -z ${WINEPREFIX:-} ]] || timeout 20 "${wine64%wine64}wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A fixed path, so that the pictures change only when the programs do.
tree=/tmp/pairvex-demo
rm -rf "$tree"
/usr/bin/python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(7)
def blob(size):
    return rng.randbytes(size)
photo = [blob(rng.randint(180_000, 420_000)) for _ in range(6)]
doc = [blob(rng.randint(8_000, 90_000)) for _ in range(5)]
files = {
    "photos/vacances-2024/IMG_0412.jpg": photo[0],
    "photos/vacances-2024/IMG_0413.jpg": photo[1],
    "photos/vacances-2024/IMG_0414.jpg": photo[2],
    "photos/vacances-2024/IMG_0413 (copie).jpg": photo[1],
    "photos/anniversaire/DSC_1001.jpg": photo[3],
    "photos/anniversaire/DSC_1002.jpg": photo[4],
    "photos/a-trier/IMG_0412.jpg": photo[0],
    "photos/a-trier/DSC_1002.jpg": photo[4],
    "photos/a-trier/panorama.jpg": photo[5],
    "documents/factures/facture-2024-03.pdf": doc[0],
    "documents/factures/facture-2024-04.pdf": doc[1],
    "documents/bail-appartement.pdf": doc[2],
    "documents/cv.odt": doc[3],
    "documents/sauvegarde/facture-2024-03.pdf": doc[0],
    "documents/sauvegarde/cv-ancien.odt": doc[3],
    "documents/notes.txt": b"Liste des courses\n- pain\n- fromage\n",
}
for path, data in files.items():
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)
PY

# start_x NAME: an Xvfb on a free display, which becomes DISPLAY.
start_x() {
    local fd_file=$work/display.$1
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [[ -s $fd_file ]] && break
        sleep 0.1
    done
    [[ -s $fd_file ]] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$fd_file")"
    export DISPLAY
}

# wait_window NAME_REGEX: the id of the first visible window so named.
wait_window() {
    timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# wait_gone NAME_REGEX
wait_gone() {
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    echo "screenshots: window '$1' stayed" >&2
    exit 1
}

# shoot WINDOW_ID FILE: the window with its frame, made small without a visible change.
shoot() {
    sleep 0.7 # let the last repaint land
    import -frame -window "$1" "$work/shot.png"
    convert "$work/shot.png" -strip -colors 256 "PNG8:$2"
    echo "$2: $(identify -format '%wx%h' "$2"), $(stat -c %s "$2") bytes"
}

# search_in WINDOW_ID FOLDER: types the folder, starts the search ("..." then "Chercher !"
# follow the field in tab order), waits for "L'analyse est terminée" and closes it.
search_in() {
    xdotool windowfocus --sync "$1"
    xdotool type --delay 15 "$2"
    xdotool key Tab Tab space
    local box
    box=$(wait_window '^Pairvex$')
    xdotool windowfocus --sync "$box" key Return
    wait_gone '^Pairvex$'
}

# --- Qt program
start_x qt
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$qt_app" >"$work/qt.log" 2>&1 &
pids+=($!)
main=$(wait_window '^Pairvex - Chercheur de fichiers doublons$')
search_in "$main" "$tree"
shoot "$main" "$out/pairvex-qt.png"
# The About item is in the dialog's context menu: a right click on the dialog's own
# background, left of "Chercher !".
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH * 100 / 450)) $((HEIGHT * 33 / 250)) click 3
sleep 0.5
xdotool key Down Return
about=$(wait_window '^About Pairvex$')
shoot "$about" "$out/pairvex-about.png"
xdotool windowfocus --sync "$about" key Return
wait_gone '^About Pairvex$'

# --- Windows program, 64-bit, under Wine; no window manager: Wine draws its own frames
# (Decorated=N), as Windows would, and Alt+Space opens its system menu.
start_x wine
export WINEARCH=win64 WINEPREFIX=$work/wine WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
timeout 300 "$wine64" wineboot -i >/dev/null 2>&1
timeout 60 "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
timeout 60 "${wine64%wine64}wineserver" -w || true
# Debian's Wine may not find its own symbol font, which draws the frame's buttons.
[[ ! -f /usr/share/wine/fonts/marlett.ttf ]] || cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
"$wine64" "$win_app" >"$work/wine.log" 2>&1 &
pids+=($!)
main=$(wait_window '^Pairvex - Chercheur de fichiers doublons$')
search_in "$main" "Z:${tree//\//\\}"
# Focus is back in the folder field, all of it selected: the caret to its end, as a user
# clicking there would leave it.
xdotool key End
shoot "$main" "$out/pairvex-windows.png"
xdotool windowfocus --sync "$main" key alt+space
sleep 0.5
xdotool key Up Return # the About item is the menu's last
about=$(wait_window '^About Pairvex$')
shoot "$about" "$out/pairvex-about-windows.png"
xdotool windowfocus --sync "$about" key Return
wait_gone '^About Pairvex$'
xdotool windowfocus --sync "$main" key Escape

rm -rf "$tree"
if [[ -n $results ]]; then
    /usr/bin/python3 bench/plot_scan.py -o "$out/scan-speed.svg" "$results"
fi
