#!/usr/bin/env bash
# Measures the search and selection of kiv-g on a full-size catalogue against
# grep -F writing the matching lines of the same file, in the same run: once
# for a text that a few hundred records hold, once for the empty text that
# every record holds.
#
#   bench/search.sh [BIN_DIR]
#
# BIN_DIR holds kiv-g, gen-catalog, read-floor and run-measured. Without it a
# release build is made in build/release first. KIV_BENCH_RECORDS,
# KIV_BENCH_REPS and KIV_BENCH_TEXT change the file size (32767), the number
# of runs (5) and the text (1994); medians are reported.
#
# kiv-g runs through the scripted console with the text and Enter as its only
# keys: it starts, draws its screen, takes the text, writes every record found
# into its selection while its count runs, shows the first record and ends
# there with "no more keys" (the display of the records, one key each, is not
# the search; output.prn is not replaced by a search that ends there). Each
# run is checked: the count on the screen must be the number of lines grep
# finds.
# Exit status: 0 aim met, 3 aim missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
records=${KIV_BENCH_RECORDS:-32767}
text=${KIV_BENCH_TEXT:-1994}

findTools release "${1:-}" kiv-g gen-catalog read-floor run-measured
if [[ $text == *[a-z]* ]]; then
    echo "search.sh: give the text in capitals, as kiv-g searches for it" >&2
    exit 1
fi

makeScratch
dir=$scratch
"$bindir/gen-catalog" "$records" >"$dir/catalog.dat"
cd "$dir"

floor=$("$bindir/read-floor" catalog.dat 1)
floorMs=${floor#elapsed_ms=}
floorMs=${floorMs%% *}

printf '%-8s %-18s %8s %10s %10s %8s %12s %12s\n' records text found kiv_g_ms grep_ms ratio kiv_g_kib grep_kib
missed=0
for searched in "$text" ""; do
    printf '%s\r' "$searched" >keys
    if [[ -z $searched ]]; then
        # The empty text is held by every line that is not empty.
        expected=$(grep -c -v -x -e '' -e $'\r' catalog.dat || true)
        label='(empty)'
    else
        expected=$(grep -c -F -e "$searched" catalog.dat || true)
        label=$searched
    fi
    kivMs=()
    grepMs=()
    kivKib=()
    grepKib=()
    for ((run = 1; run <= reps; run++)); do
        rm -f screen.txt output.prn
        KIV_SCREEN_FILE=$dir/screen.txt "$bindir/run-measured" --stdin keys "$bindir/kiv-g" >/dev/null 2>kiv.txt || true
        if ! grep -q '^kiv-g: no more keys$' kiv.txt; then
            echo "search.sh: kiv-g run $run for \"$label\" did not end at the first record:" >&2
            cat kiv.txt >&2
            exit 1
        fi
        shown=$(grep -o 'RECORD :  1  of  [0-9]*' screen.txt | sed 's/.* //')
        if [[ $shown != "$expected" ]]; then
            echo "search.sh: kiv-g run $run for \"$label\" found ${shown:-no} records, grep finds $expected lines" >&2
            exit 1
        fi
        kivMs+=("$(field elapsed_ms kiv.txt)")
        kivKib+=("$(field peak_rss_kib kiv.txt)")

        rm -f grep.out
        if ! "$bindir/run-measured" grep -F -e "$searched" catalog.dat >grep.out 2>grep.txt; then
            echo "search.sh: grep run $run for \"$label\" failed:" >&2
            cat grep.txt >&2
            exit 1
        fi
        grepMs+=("$(field elapsed_ms grep.txt)")
        grepKib+=("$(field peak_rss_kib grep.txt)")
    done
    kivMedian=$(median "${kivMs[@]}")
    grepMedian=$(median "${grepMs[@]}")
    ratio=$(ratio "$kivMedian" "$grepMedian")
    printf '%-8s %-18s %8s %10.2f %10.2f %8s %12s %12s\n' "$records" "$label" "$expected" "$kivMedian" "$grepMedian" \
        "$ratio" "$(median "${kivKib[@]}")" "$(median "${grepKib[@]}")"
    if ! atMost "$kivMedian" 2 "$grepMedian"; then
        missed=1
    fi
done
echo "($reps runs each, medians; one plain read of the file, the floor: $floorMs ms)"

if ((missed)); then
    echo "aim kiv-g <= 2 x grep -F: MISSED"
    exit 3
fi
echo "aim kiv-g <= 2 x grep -F: met"
