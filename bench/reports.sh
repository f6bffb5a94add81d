#!/usr/bin/env bash
# Measures the catalogue reports on generated catalogues of 1,000, 8,000 and 32,767 records:
# the alphabetical chain kiv-a -> kiv-b -> kiv-c and the date-order chain kiv-d -> kiv-c, the
# latter on a catalogue of the years 1980 to the current year and on the same catalogue with one
# empty line (whose year 0 starts the report years at 0, though no pass is made for it). Every run uses the scripted console and
# prints to a file. Beside each run the floor is measured: read-floor reading the same files the
# number of times the design reads them, in 64 KiB blocks, counting line ends.
#
#   bench/reports.sh [BIN_DIR]
#
# BIN_DIR holds kiv-a, kiv-b, kiv-c, kiv-d, gen-catalog, read-floor and run-measured. Without it
# those targets are built in build/release first. KIV_BENCH_SIZES (default "1000 8000 32767")
# and KIV_BENCH_REPS (default 5) change the catalogues and the number of runs; medians are shown.
#
# Two rows per catalogue and report: "print" is the whole chain up to the menu, kiv-c included;
# "report" ends at a stand-in for kiv-c, so it measures the report modules alone (its floor has
# no passes of kiv-c). The aims: each time within 1.5 times its floor, and a peak memory at the
# largest catalogue no more than 1 MiB above the smallest.
# Exit status: 0 aims met, 3 aims missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
sizes=${KIV_BENCH_SIZES:-1000 8000 32767}

findTools release "${1:-}" kiv-a kiv-b kiv-c kiv-d gen-catalog read-floor run-measured
makeScratch
work=$scratch
year=$(date +%Y)

# Runs a chain and the floor by turns, REPS times each, so that both meet the same load on the
# machine; the floor reads FILE COUNT pairs. Prints "<median ms> <largest peak KiB> <floor median ms>".
measure() {
    local dir=$1 first=$2 times=() peaks=() floors=() line
    shift 2
    for ((run = 1; run <= reps; run++)); do
        rm -f "$dir/screen.txt" "$dir/output.prn" "$dir/printer.txt"
        if ! line=$(cd "$dir" && KIV_SCREEN_FILE=$dir/screen.txt KIV_LPT1=$dir/printer.txt \
            "$bindir/run-measured" "$bindir/$first" </dev/null 2>&1 >/dev/null); then
            echo "reports.sh: $first in $dir failed: $line" >&2
            exit 1
        fi
        line=$(grep 'elapsed_ms=' <<<"$line")
        read -r elapsedField peakField _ <<<"$line"
        times+=("${elapsedField#elapsed_ms=}")
        peaks+=("${peakField#peak_rss_kib=}")
        line=$("$bindir/read-floor" "$@")
        floors+=("$(sed 's/^elapsed_ms=\([0-9.]*\).*/\1/' <<<"$line")")
    done
    echo "$(median "${times[@]}") $(maximum "${peaks[@]}") $(median "${floors[@]}")"
}

declare -A slow=([print]=0 [report]=0)
results=()
row() {  # size report kind ms floor_ms peak_kib
    results+=("$(printf '%-7s %-12s %-7s %10.1f %10.1f %6s %9s' "$1" "$2" "$3" "$4" "$5" "$(ratio "$4" "$5")" "$6")")
    if ! atMost "$4" 1.5 "$5"; then slow[$3]=1; fi
}

declare -A peakOf
for size in $sizes; do
    base=$work/$size
    mkdir -p "$base"
    "$bindir/gen-catalog" "$size" --years "1980-$year" --no-empty-lines >"$base/catalog.dat"
    # The same records with one empty line in the middle.
    half=$((size / 2))
    { head -n "$half" "$base/catalog.dat"; printf '\r\n'; tail -n +"$((half + 1))" "$base/catalog.dat"; } >"$base/empty-line.dat"

    # The letter files, for the floor of kiv-b: kiv-a itself with a stand-in for kiv-b.
    mkdir -p "$base/letters"
    cp "$base/catalog.dat" "$base/letters/catalog.dat"
    stub "$base/letters/kiv-b"
    (cd "$base/letters" && KIV_SCREEN_FILE=$base/letters/screen.txt "$bindir/kiv-a" </dev/null)
    # 0.d, the names that begin with no letter, is read once; each letter file once per key.
    letterPasses=()
    for file in "$base"/letters/?.d; do
        if [[ ${file##*/} == 0.d ]]; then letterPasses+=("$file" 1); else letterPasses+=("$file" 625); fi
    done

    for kind in print report; do
        for report in alphabetical dates dates-year-0; do
            dir=$base/$report-$kind
            mkdir -p "$dir"
            stub "$dir/catalog"
            [[ $kind == report ]] && stub "$dir/kiv-c"
            printf 'LPT1Y\r\n' >"$dir/setup.dat"
            case $report in
                alphabetical) cp "$base/catalog.dat" "$dir/catalog.dat"; first=kiv-a ;;
                dates) cp "$base/catalog.dat" "$dir/catalog.dat"; first=kiv-d ;;
                dates-year-0) cp "$base/empty-line.dat" "$dir/catalog.dat"; first=kiv-d ;;
            esac
            # What the design reads: kiv-a counts and splits (2), kiv-b flags (1), reads 0.d once
            # and each letter file once per key (625); kiv-d as datePasses; kiv-c counts and prints
            # output.prn, which the first run of the chain leaves for the floor.
            if [[ $first == kiv-a ]]; then
                passes=("$dir/catalog.dat" 3 "${letterPasses[@]}")
            else
                passes=("$dir/catalog.dat" "$(datePasses "$dir/catalog.dat" "$year")")
            fi
            if [[ $kind == print ]]; then
                (cd "$dir" && KIV_SCREEN_FILE=$dir/screen.txt KIV_LPT1=$dir/printer.txt "$bindir/$first" </dev/null)
                cp "$dir/output.prn" "$dir/report.prn"
                passes+=("$dir/report.prn" 2)
            fi
            read -r ms peak floorMs <<<"$(measure "$dir" "$first" "${passes[@]}")"
            row "$size" "$report" "$kind" "$ms" "$floorMs" "$peak"
            peakOf[$size-$report-$kind]=$peak
        done
    done
done

printf '%-7s %-12s %-7s %10s %10s %6s %9s\n' records report chain time_ms floor_ms ratio peak_kib
printf '%s\n' "${results[@]}"
echo "($reps runs each, medians; peak_kib is the largest peak resident memory of the runs)"

smallest=$(printf '%s\n' $sizes | sort -n | head -n 1)
largest=$(printf '%s\n' $sizes | sort -n | tail -n 1)
flat=1
for report in alphabetical dates dates-year-0; do
    for kind in print report; do
        growth=$((peakOf[$largest-$report-$kind] - peakOf[$smallest-$report-$kind]))
        if ((growth > 1024)); then flat=0; fi
    done
done
missed=0
for kind in report print; do
    if ((slow[$kind])); then
        echo "aim time <= 1.5 x floor, $kind rows: MISSED"
        missed=1
    else
        echo "aim time <= 1.5 x floor, $kind rows: met"
    fi
done
if ((flat)); then
    echo "aim peak memory flat ($smallest to $largest records, at most 1 MiB more): met"
else
    echo "aim peak memory flat ($smallest to $largest records, at most 1 MiB more): MISSED"
    missed=1
fi
if ((missed)); then
    exit 3
fi
