#!/bin/sh
# Fails when the includes among the files of a folder run in a circle: a file (its .h and .cpp
# together) that, through the headers it includes, comes back to itself. Without a circle every
# include runs one way, down the floors of the folder. Headers are matched by name within the
# folder and the folders below it; tests are left out.
#   check-include-circles.sh SOURCE_DIR FOLDER...
set -eu
root=$1
shift
status=0
for folder in "$@"; do
    dir=$root/$folder
    headers=$(find "$dir" -name '*.h' -exec basename {} .h \; | sort -u)
    pairs=$(find "$dir" \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' | while read -r file; do
        unit=$(basename "$file")
        unit=${unit%.*}
        echo "$unit $unit"
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)\.h".*/\1/p' "$file" | while read -r included; do
            name=$(basename "$included")
            if [ "$name" != "$unit" ] && printf '%s\n' "$headers" | grep -qx "$name"; then
                echo "$unit $name"
            fi
        done
    done)
    if ! loop=$(printf '%s\n' "$pairs" | tsort 2>&1 >/dev/null); then
        echo "$folder: the includes run in a circle:" >&2
        printf '%s\n' "$loop" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' >&2
        status=1
    fi
done
exit $status
