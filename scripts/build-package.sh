#!/usr/bin/env bash
# Builds the suite for release with Debian's hardening flags, makes its Debian package in
# build/package (catalogue-suite_*.deb) and checks it with scripts/check-package.sh: lintian finds
# no error and no warning, the desktop entry is valid, and the package holds what it must.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" cmake ninja-build g++ dpkg-dev libcups2-dev libcairo2-dev libfontconfig-dev libpaper-dev libcsv-dev nettle-dev \
  fonts-dejavu-core lintian desktop-file-utils
# The flags Debian builds its packages with, every hardening feature on (bindnow, PIE, fortified
# functions, stack protection); asked from the source folder, whose path they map away. CMake
# takes no CPPFLAGS, so the preprocessor's go with the compiler's.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$root/build/package" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF -DKIV_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$root/build/package"
cd "$root/build/package"
rm -f catalogue-suite_*.deb
cpack -G DEB >cpack.log || { cat cpack.log >&2; exit 1; }
package=$(ls "$root"/build/package/catalogue-suite_*.deb)
"$root/scripts/check-package.sh" "$package"
echo "$package"
