#!/usr/bin/env bash
# Renders page 1 of the demo's date-order list, as the suite prints it to a PDF folder, to the
# picture the README shows (docs/sample-page.png): kiv-d and kiv-c on demo-data/catalog.dat with
# the port on pdf:, A4 paper, then poppler's pdftoppm at 100 dots an inch.
#
#   scripts/render-sample.sh [BIN_DIR [PICTURE]]
#
# BIN_DIR holds kiv-d and kiv-c; without it a release build is made in build/release first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" poppler-utils
picture=${2:-$root/docs/sample-page.png}
if [[ -n ${1:-} ]]; then
  bindir=$(cd "$1" && pwd)
else
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
  cmake --build "$root/build/release" --target kiv-c kiv-d
  bindir=$root/build/release/bin
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/programs" "$scratch/printouts"
# The menu that kiv-c starts at the end: a stand-in that does nothing.
printf '#!/bin/sh\nexit 0\n' >"$scratch/programs/catalog"
chmod +x "$scratch/programs/catalog"
cp "$root/demo-data/catalog.dat" "$scratch/"
printf 'LPT1Y\r\n' >"$scratch/setup.dat"
(cd "$scratch" && PAPERSIZE=a4 KIV_YEAR=2026 KIV_PROGRAM_PATH="$scratch/programs" KIV_SCREEN_FILE="$scratch/screen.txt" \
  KIV_LPT1="pdf:$scratch/printouts" "$bindir/kiv-d" </dev/null)
document=$(find "$scratch/printouts" -name 'printout-*.pdf')
if [[ -z $document ]]; then
  echo "render-sample.sh: kiv-d and kiv-c made no document" >&2
  exit 1
fi
pdftoppm -png -r 100 -f 1 -l 1 -singlefile "$document" "${picture%.png}"
echo "$picture"
