#!/bin/sh
# Renders the manual page as man(1) does, failing on any warning of groff's or a missing
# section. (Where cmake --install puts it, the installed-suite test checks.)
#   check_manual.sh SOURCE_DIR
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
