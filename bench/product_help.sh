#!/usr/bin/env bash
# Measures the record editor's product help: the wait for the next key after each character typed
# into the product types field with help on and a records.hlp of 30,000 lines (KIV_BENCH_LINES),
# beside the same typing with help off, and the reading of the list as the field begins.
#
#   bench/product_help.sh [BIN_DIR]
#
# Each run starts the menu, creates a record (A), types a name and then, ten times over, the first
# 20 characters of a product type of the list and as many Backspaces (400 keys, each of which lists
# anew), leaves the editor with Escape and the menu with X (through kiv-f). The cost of one key is
# the run that types them less the run that types none, divided by 400; the list's reading is the
# run with help on and no key less the one with help off. Both are measured through the scripted
# console and on a real 80 x 25 terminal (pty-run).
#
# BIN_DIR holds catalog, kiv-f, gen-catalog and pty-run. Without it a release build is made in
# build/release first. KIV_BENCH_REPS changes the number of runs (5); medians are reported. The
# aims, on the terminal: a character costs at most 5 ms with help on, and the list's reading at
# most 100 ms. Exit status: 0 when both are met, 3 when one is missed, 1 when a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" catalog kiv-f gen-catalog pty-run
makeScratch
dir=$scratch
lines=${KIV_BENCH_LINES:-30000}
typed=20
rounds=10
cd "$dir"

# The list as kiv-j leaves it: the product types field of each record, 35 characters, CR LF.
"$bindir/gen-catalog" "$lines" --seed 17 | cut -c36-70 | sed 's/$/\r/' >records.hlp
printf 'ACME ENGINEERING LTD               VALVES                             0121 496 0000  MARCH....1994\r\n' \
    >catalog.dat
# A product type from the middle of the list, so that every prefix typed has its matches.
text=$(sed -n "$((lines / 2))p" records.hlp | cut -c1-$typed)
if [[ ${#text} -ne $typed ]]; then
    echo "$script: the list's line $((lines / 2)) is shorter than $typed characters" >&2
    exit 1
fi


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

declare -A runs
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

status=0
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
                atMost "$read" 1 100 || status=3
            fi
        fi
        printf '%-10s %-5s %10.2f %12.2f %12s %12s\n' "$console" "$help" "$none" "$all" "$key" "$read"
    done
done
echo "($reps runs each, medians; $lines lines in records.hlp; $rounds times \"$text\" typed and erased)"
if ((status != 0)); then echo "$script: an aim was missed (terminal: 5 ms a key, 100 ms the list's reading)" >&2; fi
exit $status
