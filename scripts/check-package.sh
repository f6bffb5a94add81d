#!/usr/bin/env bash
# Checks a Debian package of the suite: lintian finds no error and no warning (its informational
# and pedantic tags are shown, for what they say), the package holds the doc folder, the compressed
# manual page and the desktop entry, and desktop-file-validate finds the entry valid.
#   check-package.sh PACKAGE.deb
set -euo pipefail
package=$1
# lintian warns on standard error when run as root (in a container, say); that is no finding.
lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$package" \
  2> >(grep -v 'running with root privileges is not recommended' >&2) || {
  echo "check-package.sh: lintian finds errors or warnings in $package" >&2
  exit 1
}
contents=$(dpkg-deb --contents "$package" | awk '{print $NF}')
for file in ./usr/bin/catalog ./usr/libexec/catalogue-suite/kiv-a ./usr/libexec/catalogue-suite/kiv-j \
  ./usr/share/doc/catalogue-suite/copyright ./usr/share/doc/catalogue-suite/changelog.Debian.gz \
  ./usr/share/man/man1/catalog.1.gz ./usr/share/applications/catalogue-suite.desktop; do
  if ! grep -qxF "$file" <<<"$contents"; then
    echo "check-package.sh: $package holds no ${file#.}" >&2
    exit 1
  fi
done
entry=$(mktemp --suffix=.desktop)
trap 'rm -f "$entry"' EXIT
dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/applications/catalogue-suite.desktop >"$entry"
desktop-file-validate "$entry"
