#!/usr/bin/env bash
# Measures kiv-c printing the date-order list of the largest catalogue (32,767 records,
# KIV_BENCH_RECORDS, made by gen-catalog and listed once by kiv-d) to each kind of destination in
# the same run: a plain file, a PDF folder (pdf:, A4) and, when KIV_BENCH_CUPS names a queue of
# the print service that CUPS_SERVER reaches, that queue as cups-raw:, cups: (the PDF document)
# and cups-text:. Then, for pdf: (and cups:), how long Escape takes to stop the printout when it
# is typed at 95 % of the time a whole printout takes there, and whether it left no document (no
# job). Every run goes through the scripted console and ends at a stand-in menu.
#
#   bench/printing.sh [BIN_DIR [BASELINE_BIN_DIR]]
#
# BIN_DIR holds kiv-c, kiv-d, gen-catalog and run-measured. Without it a release build is made in
# build/release first. With BASELINE_BIN_DIR, the kiv-c of that build (an earlier one, say) is
# measured too, by turns with the first, so that both see the same load; its rows are marked
# "baseline". KIV_BENCH_REPS changes the number of runs (5); medians of the wall time and the
# largest peak memory are reported, with the size of the file or document made and its pages.
# The aims: pdf: within 1 s and 64 MiB; a stop within 500 ms, leaving nothing. Exit status: 0, 3
# when an aim of BIN_DIR's build is missed, 1 when a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" kiv-c kiv-d gen-catalog run-measured
builds=("$bindir")
labels=("")
if [[ -n ${2:-} ]]; then
    builds+=("$(cd "$2" && pwd)")
    labels+=(" baseline")
    [[ -x ${builds[1]}/kiv-c ]] || { echo "$script: ${builds[1]}/kiv-c not found" >&2; exit 1; }
fi
makeScratch
dir=$scratch
records=${KIV_BENCH_RECORDS:-32767}
mkdir -p "$dir/programs"
stub "$dir/programs/catalog"
"$bindir/gen-catalog" "$records" >"$dir/catalog.dat"
printf 'LPT1Y\r\n' >"$dir/setup.dat"
cd "$dir"
# The list itself, once: kiv-d writes output.prn and hands it to kiv-c, here on a file.
if ! KIV_LPT1=$dir/list.txt KIV_SCREEN_FILE=$dir/screen.txt "$bindir/kiv-d" </dev/null >/dev/null 2>"$dir/list.err"; then
    echo "$script: kiv-d failed: $(cat "$dir/list.err")" >&2
    exit 1
fi
lines=$(wc -l <"$dir/output.prn")
echo "the date list of $records records: ${lines// /} lines"
export PAPERSIZE=a4
missed=0

# portOf DESTINATION: what KIV_LPT1 names for it, printing into $dir/printed.
portOf() {
    case $1 in
        file) echo "$dir/printed/printer.txt" ;;
        pdf) echo "pdf:$dir/printed" ;;
        *) echo "$1:$KIV_BENCH_CUPS" ;;
    esac
}

# measure BUILD DESTINATION: one whole printout by the kiv-c of BUILD; the report of run-measured
# in $dir/report.txt.
measure() {
    rm -rf "$dir/printed" "$dir/screen.txt" && mkdir "$dir/printed"
    local report
    if ! report=$(KIV_LPT1=$(portOf "$2") KIV_SCREEN_FILE=$dir/screen.txt \
        "$bindir/run-measured" "$1/kiv-c" </dev/null 2>&1 >/dev/null); then
        echo "$script: kiv-c to $2 failed: $report" >&2
        exit 1
    fi
    echo "$report" >"$dir/report.txt"
}

destinations=(file pdf)
[[ -n ${KIV_BENCH_CUPS:-} ]] && destinations+=(cups-raw cups cups-text)
declare -A medians
printf '%-18s %10s %14s %14s %6s %s\n' destination median_ms peak_rss_kib received_bytes pages aim
for destination in "${destinations[@]}"; do
    declare -A times=() peaks=()
    for ((run = 1; run <= reps; run++)); do
        for b in "${!builds[@]}"; do
            measure "${builds[b]}" "$destination"
            times[$b]+="$(field elapsed_ms "$dir/report.txt") "
            peaks[$b]+="$(field peak_rss_kib "$dir/report.txt") "
        done
    done
    for b in "${!builds[@]}"; do
        # Each build's own document, made once more, for its size and pages; a queue's job stays
        # with the print service.
        measure "${builds[b]}" "$destination"
        # shellcheck disable=SC2086  # the lists are words
        med=$(median ${times[$b]})
        # shellcheck disable=SC2086
        peak=$(maximum ${peaks[$b]})
        medians[$b,$destination]=$med
        received=- pages=- aim=-
        [[ $destination == file || $destination == pdf ]] && received=$(cat "$dir"/printed/* | wc -c)
        if [[ $destination == pdf ]]; then
            pages=$(pdfinfo "$dir"/printed/*.pdf 2>/dev/null | awk '/^Pages:/ { print $2 }')
            aim=missed
            atMost "$med" 1 1000 && atMost "$peak" 1 65536 && aim=met
            [[ $aim == missed && $b == 0 ]] && missed=1
        fi
        printf '%-18s %10s %14s %14s %6s %s\n' "$destination${labels[b]}" "$med" "$peak" "${received// /}" "$pages" "$aim"
    done
done

# The stops: Escape typed at 95 % of a whole printout's median time; the time from the key to
# the end of kiv-c, and what it left.
stops=(pdf)
[[ -n ${KIV_BENCH_CUPS:-} ]] && stops+=(cups)
printf '\n%-18s %10s %10s %s\n' stop key_at_ms median_ms aim
for destination in "${stops[@]}"; do
    declare -A latencies=() left=()
    for ((run = 1; run <= reps; run++)); do
        for b in "${!builds[@]}"; do
            keyAt=$(awk -v t="${medians[$b,$destination]}" 'BEGIN { printf "%.0f", t * 0.95 }')
            rm -rf "$dir/printed" "$dir/screen.txt" && mkdir "$dir/printed"
            jobsBefore=0
            [[ $destination == cups ]] && jobsBefore=$(lpstat -W all -o "$KIV_BENCH_CUPS" 2>/dev/null | wc -l)
            start=$(nowUs)
            if ! { sleep "$(awk -v ms="$keyAt" 'BEGIN { printf "%.3f", ms / 1000 }')"; printf '\033'; } |
                KIV_LPT1=$(portOf "$destination") KIV_SCREEN_FILE=$dir/screen.txt "${builds[b]}/kiv-c" \
                    >/dev/null 2>"$dir/stop.err"; then
                echo "$script: kiv-c stopped at $destination failed: $(cat "$dir/stop.err")" >&2
                exit 1
            fi
            finish=$(nowUs)
            latencies[$b]+="$(awk -v us=$((finish - start)) -v key="$keyAt" 'BEGIN { printf "%.1f", us / 1000 - key }') "
            made=$(find "$dir/printed" -type f | wc -l)
            [[ $destination == cups ]] && made=$(($(lpstat -W all -o "$KIV_BENCH_CUPS" 2>/dev/null | wc -l) - jobsBefore))
            ((made > 0)) && left[$b]=yes
        done
    done
    for b in "${!builds[@]}"; do
        # shellcheck disable=SC2086
        med=$(median ${latencies[$b]})
        aim=met
        if [[ -n ${left[$b]:-} ]]; then
            aim="missed (a printout was made)"
        elif ! atMost "$med" 1 500; then
            aim=missed
        fi
        [[ $aim != met && $b == 0 ]] && missed=1
        keyAt=$(awk -v t="${medians[$b,$destination]}" 'BEGIN { printf "%.0f", t * 0.95 }')
        printf '%-18s %10s %10s %s\n' "$destination${labels[b]}" "$keyAt" "$med" "$aim"
    done
done
((missed == 0)) || exit 3
