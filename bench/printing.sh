#!/usr/bin/env bash
# Measures kiv-c printing the date-order list of the largest catalogue (32,767 records,
# KIV_BENCH_RECORDS, made by gen-catalog and listed once by kiv-d) to each kind of destination in
# the same run: a plain file, a PDF folder (pdf:, A4) and, when KIV_BENCH_CUPS names a queue of
# the print service that CUPS_SERVER reaches, that queue as cups-raw:, cups: (the PDF document)
# and cups-text:. Every run goes through the scripted console and ends at a stand-in menu.
#
#   bench/printing.sh [BIN_DIR]
#
# BIN_DIR holds kiv-c, kiv-d, gen-catalog and run-measured. Without it a release build is made in
# build/release first. KIV_BENCH_REPS changes the number of runs (5); medians of the wall time and
# the largest peak memory are reported, with the size of the file or document made and its pages.
# The aim for pdf: is 1 s and 64 MiB (the last column says whether it is met). Exit status: 0, or
# 1 when a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" kiv-c kiv-d gen-catalog run-measured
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

destinations=(file pdf)
[[ -n ${KIV_BENCH_CUPS:-} ]] && destinations+=(cups-raw cups cups-text)
printf '%-9s %10s %14s %14s %6s %s\n' destination median_ms peak_rss_kib received_bytes pages aim
for destination in "${destinations[@]}"; do
    times=()
    peaks=()
    for ((run = 1; run <= reps; run++)); do
        rm -rf "$dir/printed" "$dir/screen.txt" && mkdir "$dir/printed"
        case $destination in
            file) port=$dir/printed/printer.txt ;;
            pdf) port=pdf:$dir/printed ;;
            *) port=$destination:$KIV_BENCH_CUPS ;;
        esac
        if ! report=$(KIV_LPT1=$port KIV_SCREEN_FILE=$dir/screen.txt \
            "$bindir/run-measured" "$bindir/kiv-c" </dev/null 2>&1 >/dev/null); then
            echo "$script: kiv-c to $destination failed: $report" >&2
            exit 1
        fi
        echo "$report" >"$dir/report.txt"
        times+=("$(field elapsed_ms "$dir/report.txt")")
        peaks+=("$(field peak_rss_kib "$dir/report.txt")")
    done
    # A queue's job stays with the print service.
    received=- pages=- aim=-
    [[ $destination == file || $destination == pdf ]] && received=$(cat "$dir"/printed/* | wc -c)
    if [[ $destination == pdf ]]; then
        pages=$(pdfinfo "$dir"/printed/*.pdf 2>/dev/null | awk '/^Pages:/ { print $2 }')
        aim=missed
        atMost "$(median "${times[@]}")" 1 1000 && atMost "$(maximum "${peaks[@]}")" 1 65536 && aim=met
    fi
    printf '%-9s %10s %14s %14s %6s %s\n' "$destination" "$(median "${times[@]}")" "$(maximum "${peaks[@]}")" \
        "${received// /}" "$pages" "$aim"
done
