#!/usr/bin/env bash
# Measures kiv-c printing one long report (32,767 lines of 96 characters with box drawing,
# KIV_BENCH_LINES) to each kind of destination: a plain file, a PDF folder, and, when
# KIV_BENCH_CUPS names a queue of the print service that CUPS_SERVER reaches, that queue as
# cups-raw: and as cups:. Every run goes through the scripted console and ends at a stand-in menu.
#
#   bench/printing.sh [BIN_DIR]
#
# BIN_DIR holds kiv-c and run-measured. Without it a release build is made in build/release
# first. KIV_BENCH_REPS changes the number of runs (5); medians of the wall time and the largest
# peak memory are reported, with the size of the file or document made. There is no aim; the
# figures compare the destinations and two builds. Exit status: 0, or 1 when a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" kiv-c run-measured
makeScratch
dir=$scratch
lines=${KIV_BENCH_LINES:-32767}
mkdir -p "$dir/programs"
stub "$dir/programs/catalog"
awk -v n="$lines" 'BEGIN {
    for (i = 1; i <= n; i++) printf "%-96.96s\r\n", sprintf("LINE %d OF A LONG REPORT \311\315\273", i) }' \
    >"$dir/output.prn"
printf 'LPT1Y\r\n' >"$dir/setup.dat"
cd "$dir"

destinations=(file pdf)
[[ -n ${KIV_BENCH_CUPS:-} ]] && destinations+=(cups-raw cups)
printf '%-9s %10s %14s %14s\n' destination median_ms peak_rss_kib received_bytes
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
    received=-
    [[ $destination == file || $destination == pdf ]] && received=$(cat "$dir"/printed/* | wc -c)
    printf '%-9s %10s %14s %14s\n' "$destination" "$(median "${times[@]}")" "$(maximum "${peaks[@]}")" \
        "${received// /}"
done
