#!/usr/bin/env bash
# Takes a picture of the main menu as a real xterm shows it, under a virtual display of its own
# (Xvfb, on a display number the server picks), on a copy of the demo catalogue, and prints the
# colours of the backdrop, the title box and the menu box as the picture has them.
#
#   scripts/menu-picture.sh [OUT.png] [BIN_DIR]
#
# OUT.png defaults to menu.png, BIN_DIR to build/release/bin (which must hold catalog and the
# modules). The menu gets COLORTERM=truecolor unless COLORTERM is set (xterm itself drops the
# variable from the environment of what it runs); KIV_COLOURS passes as it is. Installs what it needs where the machine lacks it (Xvfb, xterm, xwininfo, ImageMagick).
# Exit status: 0, or 1 when something failed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-packages.sh" xvfb xterm x11-utils imagemagick fonts-dejavu-core
out=$(realpath -m "${1:-menu.png}")
bindir=$(cd "${2:-$root/build/release/bin}" && pwd)
[[ -x $bindir/catalog ]] || { echo "menu-picture.sh: no catalog in $bindir" >&2; exit 1; }

scratch=$(mktemp -d)
xvfb=""
xterm=""
cleanup() {
    if [[ -n $xterm ]]; then kill "$xterm" 2>/dev/null || true; fi
    if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# waitFor SECONDS COMMAND...: polls the command every fifth of a second until it succeeds.
waitFor() {
    local tries=$(($1 * 5))
    shift
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
if ! waitFor 30 test -s "$scratch/display"; then
    echo "menu-picture.sh: Xvfb did not start" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY
# The number comes before the server takes clients everywhere: it is asked until it answers.
answers() { xwininfo -root >/dev/null 2>&1; }
if ! waitFor 30 answers; then
    echo "menu-picture.sh: Xvfb on $DISPLAY does not answer" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi

mkdir "$scratch/data"
cp "$root/demo-data/catalog.dat" "$scratch/data/"
# No window manager: the window sits at the top left, 80 x 25 cells with xterm's border of 2.
# shellcheck disable=SC2016  # the inner shell expands its own arguments
LANG=C.UTF-8 xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 11 -b 2 \
    -e sh -c 'cd "$1" && exec env COLORTERM="$3" "$2"' menu "$scratch/data" "$bindir/catalog" \
    "${COLORTERM:-truecolor}" 2>"$scratch/xterm.log" &
xterm=$!

# The window in which xterm draws the cells: the child of its top-level window.
window() {
    xwininfo -root -tree | awk '/\("xterm" "XTerm"\)/ { found = 1; next } found && /^ *0x/ { print $1; exit }'
}
haveWindow() { [[ -n $(window) ]]; }
if ! waitFor 30 haveWindow; then
    echo "menu-picture.sh: no xterm window" >&2
    cat "$scratch/xterm.log" >&2
    exit 1
fi
geometry=$(xwininfo -id "$(window)")
left=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$geometry")
width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
height=$(awk '/Height:/ { print $2 }' <<<"$geometry")
cellWidth=$(((width - 4) / 80))
cellHeight=$(((height - 4) / 25))

# pixel X Y: the colour at that point of the picture as "R,G,B".
pixel() {
    convert "$out" -format '%[fx:int(255*u.p{'"$1"','"$2"'}.r)],%[fx:int(255*u.p{'"$1"','"$2"'}.g)],%[fx:int(255*u.p{'"$1"','"$2"'}.b)]' info:
}
# cell ROW COLUMN: the colour in the middle of that cell's left edge (where a blank shows only
# the background).
cell() { pixel $((left + 2 + ($2 - 1) * cellWidth + 1)) $((top + 2 + ($1 - 1) * cellHeight + cellHeight / 2)); }

# The menu stands drawn once its prompt box has its background and two pictures agree.
previous=""
drawn() {
    import -window root "$out" 2>/dev/null || return 1
    local now
    now=$(cell 1 1)/$(cell 3 16)/$(cell 8 4)/$(cell 23 4)
    [[ $now == "$previous" && $(cell 23 4) != "$(cell 25 80)" ]] && return 0
    previous=$now
    return 1
}
waitFor 30 drawn || { echo "menu-picture.sh: the menu did not show" >&2; exit 1; }

echo "picture: $out (xterm ${width}x${height}, cells ${cellWidth}x${cellHeight})"
echo "backdrop (row 1, column 1): $(cell 1 1)"
echo "title box (row 3, column 16): $(cell 3 16)"
echo "menu box (row 8, column 4): $(cell 8 4)"
echo "prompt box (row 23, column 4): $(cell 23 4)"
