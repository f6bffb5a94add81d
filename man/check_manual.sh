#!/bin/sh
# Renders the manual page as man(1) does, failing on any warning of groff's, and installs the
# build into a scratch prefix to find the page where man(1) looks for it.
#   check_manual.sh SOURCE_DIR BUILD_DIR
set -eu
page=$1/man/catalog.1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    echo "catalog.1: groff warns:" >&2
    echo "$warnings" >&2
    exit 1
fi
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS'; do
    if ! groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | grep -qx "$heading"; then
        echo "catalog.1: no section $heading" >&2
        exit 1
    fi
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$2" --prefix "$prefix" >/dev/null
if ! cmp -s "$page" "$prefix/share/man/man1/catalog.1"; then
    echo "cmake --install did not put catalog.1 into share/man/man1" >&2
    exit 1
fi
if [ ! -x "$prefix/bin/catalog" ]; then
    echo "cmake --install did not put catalog into bin" >&2
    exit 1
fi
