#!/usr/bin/env bash
# Checks that both catalogue lists hold every record of a generated catalogue (20,000 records by
# default, with empty lines and names that begin with a digit or a lower-case letter): the
# alphabetical list (kiv-a, kiv-b) and the date-order list (kiv-d), each ended at a stand-in for
# kiv-c. The entries of output.prn are counted and their names compared, as a sorted list, with
# the names of the catalogue lines that the list takes: every line whose name (characters 1-35)
# is not all blanks for the alphabetical list, every line that is not blank for the date order.
#
#   bench/every_record.sh [BIN_DIR]
#
# BIN_DIR holds kiv-a, kiv-b, kiv-d and gen-catalog; without it they are built in build/release
# first. KIV_BENCH_RECORDS (20000) and KIV_BENCH_SEED change the catalogue.
# Exit status: 0 every record is listed, 3 some are missing or doubled, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
records=${KIV_BENCH_RECORDS:-20000}
seed=${KIV_BENCH_SEED:-19870401}

findTools release "${1:-}" kiv-a kiv-b kiv-d gen-catalog
makeScratch
"$bindir/gen-catalog" "$records" --seed "$seed" >"$scratch/catalog.dat"
tr -d '\r' <"$scratch/catalog.dat" >"$scratch/lines"

# The names of the entries of a report: the first of each entry's five lines after the title.
entryNames() {
    tr -d '\r' <"$1" | awk 'NR > 6 && (NR - 7) % 5 == 0' | sort
}

missed=0
# check LIST FIRST_PROGRAM EXPECTED_NAMES_FILE
check() {
    local dir=$scratch/$1 entries expected
    mkdir -p "$dir"
    cp "$scratch/catalog.dat" "$dir/catalog.dat"
    stub "$dir/kiv-c"
    stub "$dir/catalog"
    if ! (cd "$dir" && KIV_SCREEN_FILE=$dir/screen.txt "$bindir/$2" </dev/null); then
        echo "$script: $2 failed" >&2
        exit 1
    fi
    entries=$((($(wc -l <"$dir/output.prn") - 6) / 5))
    expected=$(wc -l <"$3")
    if entryNames "$dir/output.prn" | cmp -s - "$3"; then
        echo "$1: $entries entries for $expected records: every record once"
    else
        echo "$1: $entries entries for $expected records: MISSING OR DOUBLED"
        missed=1
    fi
}

awk '{ n = substr($0, 1, 35) } n ~ /[^ ]/ { print n }' "$scratch/lines" | sort >"$scratch/named"
awk '/[^ ]/ { print substr($0, 1, 35) }' "$scratch/lines" | sort >"$scratch/not-blank"
echo "$records lines, $(grep -c -v '[^ ]' "$scratch/lines" || true) of them blank"
check alphabetical kiv-a "$scratch/named"
check date-order kiv-d "$scratch/not-blank"
if ((missed)); then exit 3; fi
