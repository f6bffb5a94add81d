#!/usr/bin/env bash
# Builds the suite for release and makes its Debian package in build/package (catalogue-suite_*.deb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" cmake ninja-build g++ dpkg-dev libcups2-dev libcairo2-dev libfontconfig-dev libpaper-dev libcsv-dev nettle-dev \
  fonts-dejavu-core
cmake -S "$root" -B "$root/build/package" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF -DKIV_BENCH=OFF >/dev/null
cmake --build "$root/build/package"
cd "$root/build/package"
cpack -G DEB
ls "$root"/build/package/catalogue-suite_*.deb
