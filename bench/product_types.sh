#!/usr/bin/env bash
# Measures the product types, kiv-h and then kiv-j in its place, on a full-size
# catalogue whose product types begin with every letter, against the floor in
# the same run: read-floor reading the same files the same number of times.
#
#   bench/product_types.sh [BIN_DIR]
#
# BIN_DIR holds kiv-h, kiv-j, gen-catalog, read-floor and run-measured.
# Without it an optimised build is made in build/products-release first.
# KIV_BENCH_RECORDS and KIV_BENCH_REPS change the file size (32767) and the
# number of runs (5); medians are reported.
#
# The chain runs through the scripted console with no keys: kiv-h builds the
# fields that begin with no letter and the groups A to O (3 + 27 x 15 passes
# over catalog.dat) and starts kiv-j, which builds P to Z (1 + 27 x 11
# passes), thins records.hlp in ten passes, counts
# it and shows the first page, where it ends with "no more keys" (paging
# through the list, one key a page, is not the build). Each run is checked:
# records.hlp must be the list worked out here by sort and awk.
#
# The floor reads catalog.dat 706 times, then each of the files the ten
# thinning passes read (the list before each pass), then the final list once.
# Exit status: 0 aim met, 3 aim missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
records=${KIV_BENCH_RECORDS:-32767}

findTools products-release "${1:-}" kiv-h kiv-j gen-catalog read-floor run-measured
makeScratch
dir=$scratch
"$bindir/gen-catalog" "$records" >"$dir/catalog.dat"
cd "$dir"

# Every first letter must be there, so that every letter costs its 27 passes,
# and a field that begins with no letter, which costs one more.
letters=$(cut -c36 catalog.dat | grep -c -x '[A-Z]' | head -n 1)
present=$(cut -c36 catalog.dat | grep -x '[A-Z]' | sort -u | wc -l)
digits=$(cut -c36 catalog.dat | grep -c -x '[0-9]' || true)
if ((present != 26 || digits == 0)); then
    echo "product_types.sh: only $present first letters in the catalogue, or no field begins with a digit" >&2
    exit 1
fi
passes=$((3 + 27 * 15 + 1 + 27 * 11))

# The list before the first thinning pass: every field that is not all blanks,
# first those that begin with no letter, then by first letter and second
# letter (a lower-case letter as its capital, no letter before A), in
# catalogue order within.
tr -d '\r' <catalog.dat |
    awk 'function rank(c) { return c == "" ? 0 : index("ABCDEFGHIJKLMNOPQRSTUVWXYZ", toupper(c)) }
         {
             f = substr($0, 36, 35)
             if (f !~ /[^ ]/) next
             first = rank(substr($0, 36, 1))
             printf "%02d%02d\t%s\n", first, first ? rank(substr($0, 37, 1)) : 0, f
         }' |
    sort -s -t "$(printf '\t')" -k1,1 | cut -f2- >list.0
# Each pass: consecutive pairs, an equal pair written once.
for ((pass = 1; pass <= 10; pass++)); do
    awk '{ if (held) { print first; if ($0 != first) print $0; held = 0 } else { first = $0; held = 1 } }
         END { if (held) print first }' "list.$((pass - 1))" >"list.$pass"
done
floorArgs=(catalog.dat "$passes")
for ((pass = 0; pass <= 10; pass++)); do
    sed 's/$/\r/' "list.$pass" >"crlf.$pass"
    floorArgs+=("crlf.$pass" 1)
done

stub catalog
: >keys

kivMs=()
kivKib=()
floorMs=()
for ((run = 1; run <= reps; run++)); do
    rm -f screen.txt records.hlp temp.dat
    KIV_SCREEN_FILE=$dir/screen.txt "$bindir/run-measured" --stdin keys "$bindir/kiv-h" >/dev/null 2>kiv.txt || true
    if ! grep -q '^kiv-j: no more keys$' kiv.txt; then
        echo "product_types.sh: run $run did not end at the first page:" >&2
        cat kiv.txt >&2
        exit 1
    fi
    if ! cmp -s records.hlp "crlf.10" || [[ -e temp.dat ]]; then
        echo "product_types.sh: run $run left a records.hlp that is not the expected list" >&2
        exit 1
    fi
    kivMs+=("$(field elapsed_ms kiv.txt)")
    kivKib+=("$(field peak_rss_kib kiv.txt)")
    floor=$("$bindir/read-floor" "${floorArgs[@]}")
    floorMs+=("$(echo "$floor" | grep -o 'elapsed_ms=[0-9.]*' | cut -d= -f2)")
done

kivMedian=$(median "${kivMs[@]}")
floorMedian=$(median "${floorMs[@]}")
ratio=$(ratio "$kivMedian" "$floorMedian")
printf '%-8s %8s %8s %8s %10s %10s %8s %10s\n' records capitals built listed kiv_ms floor_ms ratio peak_kib
printf '%-8s %8s %8s %8s %10.1f %10.1f %8s %10s\n' "$records" "$letters" "$(wc -l <list.0)" "$(wc -l <list.10)" \
    "$kivMedian" "$floorMedian" "$ratio" "$(median "${kivKib[@]}")"
echo "($reps runs each, medians; the floor reads catalog.dat $passes times and the list 11 times)"

if atMost "$kivMedian" 1.5 "$floorMedian"; then
    echo "aim kiv-h + kiv-j <= 1.5 x floor: met"
    exit 0
fi
echo "aim kiv-h + kiv-j <= 1.5 x floor: MISSED"
exit 3
