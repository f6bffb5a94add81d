#!/usr/bin/env bash
# Measures kiv-d, the date-order report, where the span of years and the records part ways: a
# generated catalogue of 32,767 records of the years 1980 to the current year, the same catalogue
# with its middle record's year turned into 9999 (a typo), and the same with its middle record
# turned into an empty line (whose year 0 starts the report years at 0). kiv-d's cost follows the
# months that hold records, not the years in between, so the aim is each variant within 1.2 times
# the plain catalogue, the three measured by turns in the same run. Then kiv-d on 1,000,000
# records against the floor: read-floor reading catalog.dat as many times as kiv-d passes over it
# (datePasses in common.sh); the aim is within 1.2 times that floor.
#
#   bench/date_spans.sh [BIN_DIR]
#
# BIN_DIR holds kiv-d, gen-catalog, read-floor and run-measured; without it they are built in
# build/release first. KIV_BENCH_RECORDS (32767), KIV_BENCH_LARGE (1000000; 0 leaves it out) and
# KIV_BENCH_REPS (5) change the sizes and the number of runs; medians are shown. Every run ends at
# a stand-in for kiv-c and is checked: output.prn holds one entry for each line that is not blank.
# Exit status: 0 aims met, 3 aims missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
records=${KIV_BENCH_RECORDS:-32767}
large=${KIV_BENCH_LARGE:-1000000}

findTools release "${1:-}" kiv-d gen-catalog read-floor run-measured
makeScratch
year=$(date +%Y)

# variant IN OUT KIND: the catalogue IN with its middle line changed as KIND says ("9999": its year
# field, "empty": the whole line).
variant() {
    awk -v mid="$(($(wc -l <"$1") / 2))" -v kind="$3" '
        { sub(/\r$/, "") }
        NR == mid && kind == "9999" { $0 = substr($0, 1, 94) "9999" }
        NR == mid && kind == "empty" { $0 = "" }
        { printf "%s\r\n", $0 }' "$1" >"$2"
}

# prepare NAME CATALOGUE: a folder for one catalogue, with the stand-ins kiv-d chains into.
prepare() {
    mkdir -p "$scratch/$1"
    cp "$2" "$scratch/$1/catalog.dat"
    stub "$scratch/$1/kiv-c"
    stub "$scratch/$1/catalog"
}

# runOnce NAME: one run of kiv-d in the folder; prints its elapsed milliseconds after checking the
# report's entries against the catalogue's lines that are not blank.
runOnce() {
    local dir=$scratch/$1 line entries expected
    rm -f "$dir/screen.txt" "$dir/output.prn"
    if ! line=$(cd "$dir" && KIV_SCREEN_FILE=$dir/screen.txt "$bindir/run-measured" "$bindir/kiv-d" \
        </dev/null 2>&1 >/dev/null); then
        echo "$script: kiv-d on $1 failed: $line" >&2
        exit 1
    fi
    entries=$((($(wc -l <"$dir/output.prn") - 6) / 5))
    expected=$(tr -d '\r' <"$dir/catalog.dat" | grep -c -v '^ *$' || true)
    if ((entries != expected)); then
        echo "$script: kiv-d on $1 wrote $entries entries for $expected records" >&2
        exit 1
    fi
    field elapsed_ms <(echo "$line")
}

"$bindir/gen-catalog" "$records" --years "1980-$year" --no-empty-lines >"$scratch/plain.dat"
variant "$scratch/plain.dat" "$scratch/9999.dat" 9999
variant "$scratch/plain.dat" "$scratch/empty.dat" empty
prepare plain "$scratch/plain.dat"
prepare year-9999 "$scratch/9999.dat"
prepare empty-line "$scratch/empty.dat"

declare -A times
for ((run = 1; run <= reps; run++)); do
    for name in plain year-9999 empty-line; do times[$name]+=" $(runOnce "$name")"; done
done
missed=0
printf '%-11s %8s %10s %6s\n' catalogue records time_ms ratio
# shellcheck disable=SC2086  # the lists of times are meant to split
base=$(median ${times[plain]})
for name in plain year-9999 empty-line; do
    # shellcheck disable=SC2086
    ms=$(median ${times[$name]})
    printf '%-11s %8s %10.1f %6s\n' "$name" "$records" "$ms" "$(ratio "$ms" "$base")"
    if ! atMost "$ms" 1.2 "$base"; then missed=1; fi
done
for name in plain year-9999 empty-line; do
    echo "passes of kiv-d on $name: $(datePasses "$scratch/$name/catalog.dat" "$year")"
done

if ((large > 0)); then
    "$bindir/gen-catalog" "$large" --years "1980-$year" >"$scratch/large.dat"
    prepare large "$scratch/large.dat"
    passes=$(datePasses "$scratch/large/catalog.dat" "$year")
    largeTimes=() floors=()
    for ((run = 1; run <= reps; run++)); do
        largeTimes+=("$(runOnce large)")
        floors+=("$(field elapsed_ms <("$bindir/read-floor" "$scratch/large/catalog.dat" "$passes"))")
    done
    ms=$(median "${largeTimes[@]}")
    floor=$(median "${floors[@]}")
    printf '%s records, %s passes: kiv-d %.1f ms, floor %.1f ms, ratio %s\n' "$large" "$passes" "$ms" "$floor" \
        "$(ratio "$ms" "$floor")"
    if ! atMost "$ms" 1.2 "$floor"; then missed=1; fi
fi
echo "($reps runs each, medians)"
if ((missed)); then
    echo "aims (variants within 1.2 x plain, 1,000,000 records within 1.2 x floor): MISSED"
    exit 3
fi
echo "aims (variants within 1.2 x plain, 1,000,000 records within 1.2 x floor): met"
