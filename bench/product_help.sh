#!/usr/bin/env bash
# Measures the record editor's product help: the wait for the next key after each character typed
# into the product types field with help on, with a records.hlp of 30,000 and of 1,000,000 lines
# (KIV_BENCH_SIZES), beside the same typing with help off, and the reading of the list as the field
# begins; then the peak memory of the menu with those lists and with a records.hlp of 300 MB.
#
#   bench/product_help.sh [BIN_DIR]
#
# Each timed run starts the menu, creates a record (A), types a name and then, ten times over, the
# first 20 characters of a product type of the list and as many Backspaces (400 keys, each of
# which lists anew), leaves the editor with Escape and the menu with X (through kiv-f). The cost
# of one key is the run that types them less the run that types none, divided by 400; the list's
# reading is the run with help on and no key less the one with help off. Both are measured through
# the scripted console and on a real 80 x 25 terminal (pty-run).
#
# The memory is the peak resident size of the menu's process (run-measured), through the scripted
# console, typing the same keys once: with help off (what the menu takes without a list), with
# each list, and with the 300 MB file (KIV_BENCH_LARGE=0 leaves it out): the 30,000 lines of the
# list, each made 10,000 characters long, as a file that is no product types list but was named
# so would hold them.
#
# BIN_DIR holds catalog, kiv-f, gen-catalog, pty-run and run-measured. Without it a release build is
# made in build/release first. KIV_BENCH_REPS changes the number of runs (5); medians are
# reported. The aims, on the terminal: a character costs at most 5 ms with help on at each size,
# and the reading of 30,000 lines at most 100 ms; the peak memory with 1,000,000 lines at most
# 40 MB and with the 300 MB file at most 64 MB (MB: 1,000,000 bytes). Exit status: 0 when all are
# met, 3 when one is missed, 1 when a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" catalog kiv-f gen-catalog pty-run run-measured
makeScratch
dir=$scratch
sizes=${KIV_BENCH_SIZES:-30000 1000000}
large=${KIV_BENCH_LARGE:-1}
typed=20
rounds=10
cd "$dir"
printf 'ACME ENGINEERING LTD               VALVES                             0121 496 0000  MARCH....1994\r\n' \
    >catalog.dat

# makeList LINES: records.hlp as kiv-j leaves it, the product types field of each record, 35
# characters, CR LF; sets text to a product type from the middle of the list, so that every
# prefix typed has its matches.
makeList() {
    "$bindir/gen-catalog" "$1" --seed 17 | cut -c36-70 | sed 's/$/\r/' >records.hlp
    text=$(sed -n "$(($1 / 2))p" records.hlp | cut -c1-$typed)
    if [[ ${#text} -ne $typed ]]; then
        echo "$script: the list's line $(($1 / 2)) is shorter than $typed characters" >&2
        exit 1
    fi
}

# keysTyping TEXT: the keys of one run, TEXT typed into the product types field and erased again,
# rounds times over.
keysTyping() {
    local keys='' round
    if [[ -n $1 ]]; then
        for ((round = 0; round < rounds; round++)); do keys+=$1$(printf '\177%.0s' $(seq "${#1}")); done
    fi
    printf 'Aacme\r%s\033X' "$keys"
}

# terminalMs KEYS: milliseconds of one run on a pseudo-terminal.
terminalMs() {
    local line
    if ! line=$("$bindir/pty-run" --keys "$1" "$bindir/catalog"); then
        echo "$script: terminal run failed: $line" >&2
        exit 1
    fi
    line=${line%% *}
    echo "${line#elapsed_ms=}"
}

# peakKib HELP TEXT: the peak resident memory in KiB of one scripted run that types TEXT once
# (and erases it), with help on (Y) or off (N).
peakKib() {
    printf 'LPT1%s\r\n' "$1" >setup.dat
    printf 'Aacme\r%s%s\033X' "$2" "$(printf '\177%.0s' $(seq "${#2}"))" >keys.txt
    rm -f screen.txt
    if ! KIV_SCREEN_FILE=$dir/screen.txt "$bindir/run-measured" --stdin keys.txt "$bindir/catalog" \
        >/dev/null 2>measured.txt; then
        echo "$script: measured run failed:" >&2
        cat measured.txt >&2
        exit 1
    fi
    field peak_rss_kib measured.txt
}

m() {
    # shellcheck disable=SC2086  # the runs are words
    median ${runs[$1]}
}
perKey() {
    awk -v a="$1" -v b="$2" -v n=$((2 * typed * rounds)) 'BEGIN { printf "%.3f", (a - b) / n }'
}
minus() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a - b }'
}
# withinMb KIB MB: succeeds when KIB KiB are at most MB times 1,000,000 bytes.
withinMb() {
    awk -v k="$1" -v mb="$2" 'BEGIN { exit !(k * 1024 <= mb * 1000000) }'
}

status=0
declare -A peaks
for lines in $sizes; do
    makeList "$lines"
    declare -A runs=()
    for ((run = 1; run <= reps; run++)); do
        for help in Y N; do
            printf 'LPT1%s\r\n' "$help" >setup.dat
            runs[scripted_${help}_none]+=" $(scriptedMs "$(keysTyping '')")"
            runs[scripted_${help}_typed]+=" $(scriptedMs "$(keysTyping "$text")")"
            runs[terminal_${help}_none]+=" $(terminalMs "$(keysTyping '')")"
            runs[terminal_${help}_typed]+=" $(terminalMs "$(keysTyping "$text")")"
        done
    done
    # The catalogue must be as it was: every run left the editor with Escape.
    if [[ $(wc -l <catalog.dat) -ne 1 ]]; then
        echo "$script: a run saved a record" >&2
        exit 1
    fi
    printf '%-10s %-5s %10s %12s %12s %12s\n' console help none_ms typed_ms per_key_ms list_read_ms
    for console in scripted terminal; do
        for help in Y N; do
            none=$(m "${console}_${help}_none")
            all=$(m "${console}_${help}_typed")
            key=$(perKey "$all" "$none")
            read=-
            if [[ $help == Y ]]; then
                read=$(minus "$none" "$(m "${console}_N_none")")
                if [[ $console == terminal ]]; then
                    atMost "$key" 1 5 || status=3
                    if ((lines <= 30000)); then atMost "$read" 1 100 || status=3; fi
                fi
            fi
            printf '%-10s %-5s %10.2f %12.2f %12s %12s\n' "$console" "$help" "$none" "$all" "$key" "$read"
        done
    done
    echo "($reps runs each, medians; $lines lines in records.hlp; $rounds times \"$text\" typed and erased)"
    echo
    peaks[$lines]=$(peakKib Y "$text")
    if [[ -z ${peaks[none]:-} ]]; then peaks[none]=$(peakKib N "$text"); fi
done

if ((large)); then
    makeList 30000
    awk '{ sub(/\r$/, ""); s = $0; while (length(s) < 10000) s = s "x"; printf "%s\r\n", substr(s, 1, 10000) }' \
        records.hlp >long.hlp
    mv long.hlp records.hlp
    peaks[large]=$(peakKib Y "$text")
fi

printf '%-34s %14s %8s\n' records.hlp peak_rss_kib aim_mb
printf '%-34s %14s %8s\n' "none (help off)" "${peaks[none]}" -
for lines in $sizes; do
    aim=-
    if ((lines == 1000000)); then
        aim=40
        withinMb "${peaks[$lines]}" 40 || status=3
    fi
    printf '%-34s %14s %8s\n' "$lines lines" "${peaks[$lines]}" "$aim"
done
if ((large)); then
    withinMb "${peaks[large]}" 64 || status=3
    printf '%-34s %14s %8s\n' "$(($(wc -c <records.hlp) / 1000000)) MB (30,000 lines of 10,000)" "${peaks[large]}" 64
fi
if ((status != 0)); then
    echo "$script: an aim was missed (terminal: 5 ms a key, 100 ms the reading of 30,000 lines; memory: 40 MB with" \
        "1,000,000 lines, 64 MB with 300 MB)" >&2
fi
exit $status
