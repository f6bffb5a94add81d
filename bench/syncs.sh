#!/usr/bin/env bash
# Measures what the file system costs the suite, against a build of the tree before a change in
# the same run, every figure by turns so that both builds meet the same load:
#
#   bench/syncs.sh NEW_BIN [OLD_BIN]
#
#  - kiv-a and kiv-b at 8,000 records (KIV_BENCH_LETTER_RECORDS), ending at a stand-in for kiv-c,
#    as they are and with every sync made a no-op (libkiv-no-sync.so preloaded), and the syncs
#    each build makes (strace -c). Aim: within 1.1 times the run without syncs.
#  - kiv-g searching 1,000,000 records (KIV_BENCH_RECORDS) in the scripted console for a text a
#    few in fifty hold (1994), against grep -F writing the same lines. Aim: within 1.2 times grep.
#  - kiv-e counting the same records against read-floor reading them once. Aim: within 1.5 times.
#  - the bytes kiv-e sends to a real terminal (pty-run), which must be the same for both builds.
#  - the two reports at 8,000 and 32,767 records (KIV_BENCH_SIZES), printed to a file, the whole
#    chain up to the menu. Aim: each within 1.05 times the tree before.
#
# NEW_BIN holds the programs, gen-catalog, read-floor, run-measured, pty-run and
# libkiv-no-sync.so; OLD_BIN the programs of the tree before (the tools of NEW_BIN measure both).
# Without OLD_BIN the comparisons with the tree before are left out. KIV_BENCH_REPS runs each (5),
# medians. Exit status: 0 aims met, 3 one missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
findTools release "${1:-}" kiv-a kiv-b kiv-c kiv-d kiv-e kiv-g catalog gen-catalog read-floor run-measured pty-run
newBin=$bindir
oldBin=${2:+$(cd "$2" && pwd)}
noSync=$newBin/libkiv-no-sync.so
[[ -e $noSync ]] || { echo "$script: $noSync not found; build it first" >&2; exit 1; }
letterRecords=${KIV_BENCH_LETTER_RECORDS:-8000}
records=${KIV_BENCH_RECORDS:-1000000}
sizes=${KIV_BENCH_SIZES:-8000 32767}
makeScratch
missed=0
builds=(new)
[[ -n $oldBin ]] && builds+=(old)
binOf() { if [[ $1 == new ]]; then echo "$newBin"; else echo "$oldBin"; fi; }

# timed DIR KEYS PROGRAM [PRELOAD]: the milliseconds of one run of the program in DIR through the
# scripted console, its report on standard error in DIR/run.txt.
timed() {
    local dir=$1 keys=$2 program=$3 preload=${4:-}
    rm -f "$dir/screen.txt" "$dir/output.prn" "$dir/printer.txt"
    printf '%s' "$keys" >"$dir/keys"
    (cd "$dir" && LD_PRELOAD=$preload KIV_SCREEN_FILE=$dir/screen.txt KIV_LPT1=$dir/printer.txt \
        "$newBin/run-measured" --stdin keys "$program" >/dev/null 2>"$dir/run.txt") || true
    field elapsed_ms "$dir/run.txt"
}

echo "== kiv-a and kiv-b, $letterRecords records, to a stand-in for kiv-c"
"$newBin/gen-catalog" "$letterRecords" >"$scratch/letters.dat"
declare -A letterMs
for build in "${builds[@]}"; do
    for syncs in kept none; do
        dir=$scratch/letters-$build-$syncs
        mkdir -p "$dir"
        cp "$scratch/letters.dat" "$dir/catalog.dat"
        stub "$dir/kiv-c"
    done
done
# kiv-a finds kiv-b beside itself; the stand-ins for kiv-c and the menu lie in KIV_PROGRAM_PATH.
for build in "${builds[@]}"; do
    for syncs in kept none; do
        times=()
        for ((run = 1; run <= reps; run++)); do
            dir=$scratch/letters-$build-$syncs
            export KIV_PROGRAM_PATH=$dir
            preload=""
            [[ $syncs == none ]] && preload=$noSync
            times+=("$(timed "$dir" "" "$(binOf "$build")/kiv-a" "$preload")")
            if [[ ! -s $dir/output.prn ]]; then
                echo "$script: kiv-a and kiv-b ($build) made no report:" >&2
                cat "$dir/run.txt" >&2
                exit 1
            fi
        done
        letterMs[$build-$syncs]=$(median "${times[@]}")
    done
done
printf '%-6s %12s %12s %8s %7s\n' build syncs_kept_ms no_syncs_ms ratio syncs
for build in "${builds[@]}"; do
    dir=$scratch/letters-$build-kept
    export KIV_PROGRAM_PATH=$dir
    count=$(cd "$dir" && rm -f screen.txt && KIV_SCREEN_FILE=$dir/screen.txt strace -f -c -e trace=fsync,fdatasync \
        "$(binOf "$build")/kiv-a" </dev/null 2>&1 >/dev/null | awk '$NF == "total" { print $(NF - 1) }')
    printf '%-6s %12.1f %12.1f %8s %7s\n' "$build" "${letterMs[$build-kept]}" "${letterMs[$build-none]}" \
        "$(ratio "${letterMs[$build-kept]}" "${letterMs[$build-none]}")" "${count:-0}"
done
if atMost "${letterMs[new-kept]}" 1.1 "${letterMs[new-none]}"; then
    echo "aim kiv-a+kiv-b <= 1.1 x without syncs: met"
else
    echo "aim kiv-a+kiv-b <= 1.1 x without syncs: MISSED"
    missed=1
fi

echo "== kiv-g and kiv-e, $records records, scripted console"
dir=$scratch/big
mkdir -p "$dir"
"$newBin/gen-catalog" "$records" >"$dir/catalog.dat"
stub "$dir/catalog"
declare -A searchMs countMs
grepTimes=()
floorTimes=()
declare -A searchRuns countRuns
for ((run = 1; run <= reps; run++)); do
    for build in "${builds[@]}"; do
        searchRuns[$build]+=" $(timed "$dir" $'1994\r' "$(binOf "$build")/kiv-g")"
        if ! grep -q '^kiv-g: no more keys$' "$dir/run.txt"; then
            echo "$script: kiv-g ($build) did not end at the first record:" >&2
            cat "$dir/run.txt" >&2
            exit 1
        fi
        countRuns[$build]+=" $(timed "$dir" k "$(binOf "$build")/kiv-e")"
    done
    (cd "$dir" && "$newBin/run-measured" grep -F -e 1994 catalog.dat >grep.out 2>grep.txt)
    grepTimes+=("$(field elapsed_ms "$dir/grep.txt")")
    line=$("$newBin/read-floor" "$dir/catalog.dat" 1)
    floorTimes+=("$(sed 's/^elapsed_ms=\([0-9.]*\).*/\1/' <<<"$line")")
done
grepMs=$(median "${grepTimes[@]}")
floorMs=$(median "${floorTimes[@]}")
printf '%-6s %10s %10s %8s %10s %10s %8s\n' build kiv_g_ms grep_ms ratio kiv_e_ms read_ms ratio
for build in "${builds[@]}"; do
    # shellcheck disable=SC2086  # the runs are words
    searchMs[$build]=$(median ${searchRuns[$build]})
    # shellcheck disable=SC2086
    countMs[$build]=$(median ${countRuns[$build]})
    printf '%-6s %10.1f %10.1f %8s %10.1f %10.1f %8s\n' "$build" "${searchMs[$build]}" "$grepMs" \
        "$(ratio "${searchMs[$build]}" "$grepMs")" "${countMs[$build]}" "$floorMs" "$(ratio "${countMs[$build]}" "$floorMs")"
done
if atMost "${searchMs[new]}" 1.2 "$grepMs"; then
    echo "aim kiv-g <= 1.2 x grep -F: met"
else
    echo "aim kiv-g <= 1.2 x grep -F: MISSED"
    missed=1
fi
if atMost "${countMs[new]}" 1.5 "$floorMs"; then
    echo "aim kiv-e <= 1.5 x one read: met"
else
    echo "aim kiv-e <= 1.5 x one read: MISSED"
    missed=1
fi

echo "== bytes to a real terminal, kiv-e"
declare -A bytes
for build in "${builds[@]}"; do
    line=$(cd "$dir" && KIV_COLOURS=terminal "$newBin/pty-run" --key-after-output "$(binOf "$build")/kiv-e")
    bytes[$build]=$(grep -o 'terminal_bytes=[0-9]*' <<<"$line" | cut -d= -f2)
    echo "$build: ${bytes[$build]} bytes"
done
if [[ -n $oldBin ]]; then
    if [[ ${bytes[new]} == "${bytes[old]}" ]]; then
        echo "aim the same bytes as the tree before: met"
    else
        echo "aim the same bytes as the tree before: MISSED"
        missed=1
    fi
fi

if [[ -n $oldBin ]]; then
    echo "== the reports, printed to a file, against the tree before"
    year=$(date +%Y)
    printf '%-7s %-12s %10s %10s %8s\n' records report new_ms old_ms ratio
    for size in $sizes; do
        "$newBin/gen-catalog" "$size" --years "1980-$year" --no-empty-lines >"$scratch/report-$size.dat"
        for report in alphabetical dates; do
            first=kiv-a
            [[ $report == dates ]] && first=kiv-d
            declare -A reportRuns=()
            for build in new old; do
                d=$scratch/report-$size-$report-$build
                mkdir -p "$d"
                cp "$scratch/report-$size.dat" "$d/catalog.dat"
                printf 'LPT1Y\r\n' >"$d/setup.dat"
                stub "$d/catalog"
            done
            for ((run = 1; run <= reps; run++)); do
                for build in new old; do
                    d=$scratch/report-$size-$report-$build
                    export KIV_PROGRAM_PATH=$d
                    reportRuns[$build]+=" $(timed "$d" "" "$(binOf "$build")/$first")"
                    if [[ ! -s $d/printer.txt ]]; then
                        echo "$script: the $report report ($build) printed nothing:" >&2
                        cat "$d/run.txt" >&2
                        exit 1
                    fi
                done
            done
            # shellcheck disable=SC2086
            newMs=$(median ${reportRuns[new]})
            # shellcheck disable=SC2086
            oldMs=$(median ${reportRuns[old]})
            printf '%-7s %-12s %10.1f %10.1f %8s\n' "$size" "$report" "$newMs" "$oldMs" "$(ratio "$newMs" "$oldMs")"
            if ! atMost "$newMs" 1.05 "$oldMs"; then missed=1; fi
        done
    done
fi
echo "($reps runs each, medians)"
if ((missed)); then
    exit 3
fi
