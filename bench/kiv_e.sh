#!/usr/bin/env bash
# Measures the record counter kiv-e on a large catalogue, once through the
# scripted console and once on a real 80 x 25 terminal, against the floor of
# reading the file once, all in the same run, to show what counting and
# drawing the screen cost.
#
#   bench/kiv_e.sh [BIN_DIR]
#
# BIN_DIR holds kiv-e, gen-catalog, read-floor and pty-run. Without it a
# release build is made in build/release first. KIV_BENCH_RECORDS and
# KIV_BENCH_REPS change the file size (1000000) and the number of runs (5);
# medians are reported. A run on an empty catalogue, in the same rounds, is the cost of starting
# kiv-e and the menu after it; the scripted run less that is the count itself (count_ms). The
# timed terminal runs use the terminal's palette
# (KIV_COLOURS=terminal); one more run a round, untimed, counts the bytes with
# the old screen's exact colours (KIV_COLOURS=exact, 24-bit SGR).
# Exit status: 0 aims met, 3 aims missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
records=${KIV_BENCH_RECORDS:-1000000}

findTools release "${1:-}" kiv-e gen-catalog read-floor pty-run
makeScratch
dir=$scratch

"$bindir/gen-catalog" "$records" >"$dir/catalog.dat"
# kiv-e hands over to the menu when it is done; the stand-in ends the chain.
stub "$dir/catalog"
cd "$dir"

# scriptedKivEMs FOLDER WHAT: milliseconds of one run of kiv-e in FOLDER through the scripted
# console (its screen in FOLDER/screen.txt, a key on its standard input); a failed run, named
# WHAT in the message, ends the script.
scriptedKivEMs() (
    local start finish
    cd "$1"
    rm -f "$1/screen.txt"
    start=$(nowUs)
    if ! KIV_SCREEN_FILE=$1/screen.txt "$bindir/kiv-e" <<<k >/dev/null 2>"$dir/stderr.txt"; then
        echo "kiv_e.sh: $2 failed:" >&2
        cat "$dir/stderr.txt" >&2
        exit 1
    fi
    finish=$(nowUs)
    awk -v us=$((finish - start)) 'BEGIN { printf "%.3f", us / 1000 }'
)

floor=()
started=()
scripted=()
terminal=()
bytes=()
exactBytes=()
for ((run = 1; run <= reps; run++)); do
    if ! line=$("$bindir/read-floor" "$dir/catalog.dat" 1); then
        echo "kiv_e.sh: read-floor run $run failed" >&2
        exit 1
    fi
    floor+=("$(grep -o 'elapsed_ms=[0-9.]*' <<<"$line" | cut -d= -f2)")

    mkdir -p "$dir/empty"
    : >"$dir/empty/catalog.dat"
    started+=("$(scriptedKivEMs "$dir/empty" "run $run on an empty catalogue")")

    scripted+=("$(scriptedKivEMs "$dir" "scripted run $run")")
    if [[ ! -s $dir/screen.txt ]]; then
        echo "kiv_e.sh: warning: scripted run $run left no screen in screen.txt" >&2
    fi

    if ! line=$(KIV_COLOURS=terminal "$bindir/pty-run" --key-after-output "$bindir/kiv-e"); then
        echo "kiv_e.sh: terminal run $run failed: $line" >&2
        exit 1
    fi
    read -r elapsedField bytesField _ <<<"$line"
    terminal+=("${elapsedField#elapsed_ms=}")
    bytes+=("${bytesField#terminal_bytes=}")

    if ! line=$(KIV_COLOURS=exact "$bindir/pty-run" --key-after-output "$bindir/kiv-e"); then
        echo "kiv_e.sh: terminal run $run with exact colours failed: $line" >&2
        exit 1
    fi
    read -r _ bytesField _ <<<"$line"
    exactBytes+=("${bytesField#terminal_bytes=}")
done

floorMs=$(median "${floor[@]}")
startedMs=$(median "${started[@]}")
scriptedMs=$(median "${scripted[@]}")
countMs=$(awk -v s="$scriptedMs" -v e="$startedMs" 'BEGIN { printf "%.3f", s - e }')
terminalMs=$(median "${terminal[@]}")
maxBytes=$(maximum "${bytes[@]}")
maxExactBytes=$(maximum "${exactBytes[@]}")
ratio=$(ratio "$terminalMs" "$scriptedMs")

printf '%-8s %9s %12s %12s %9s %9s %8s %15s %12s\n' records floor_ms scripted_ms terminal_ms scr/floor ter/floor ter/scr \
    terminal_bytes exact_bytes
printf '%-8s %9.1f %12.1f %12.1f %9s %9s %8s %15s %12s\n' "$records" "$floorMs" "$scriptedMs" "$terminalMs" \
    "$(ratio "$scriptedMs" "$floorMs")" "$(ratio "$terminalMs" "$floorMs")" "$ratio" "$maxBytes" "$maxExactBytes"
echo "($reps runs each, medians; terminal_bytes and exact_bytes, with the exact colours, are the largest of the runs)"
printf '%-8s %9s %12s %12s %11s\n' records floor_ms startup_ms count_ms count/floor
printf '%-8s %9.1f %12.1f %12.1f %11s\n' "$records" "$floorMs" "$startedMs" "$countMs" "$(ratio "$countMs" "$floorMs")"
echo "(startup_ms: kiv-e on an empty catalogue through the scripted console, the menu after it included;"
echo " count_ms: the scripted run less that)"

missed=0
for pair in "scripted:$scriptedMs" "terminal:$terminalMs"; do
    if atMost "${pair#*:}" 2 "$floorMs"; then
        echo "aim ${pair%%:*} <= 2 x floor of one read: met"
    else
        echo "aim ${pair%%:*} <= 2 x floor of one read: MISSED"
        missed=1
    fi
done
if atMost "$countMs" 1.5 "$floorMs"; then
    echo "aim count <= 1.5 x floor of one read: met"
else
    echo "aim count <= 1.5 x floor of one read: MISSED"
    missed=1
fi
if atMost "$terminalMs" 1.2 "$scriptedMs"; then
    echo "aim terminal <= 1.2 x scripted: met"
else
    echo "aim terminal <= 1.2 x scripted: MISSED"
    missed=1
fi
if ((maxBytes < 65536 && maxExactBytes < 65536)); then
    echo "aim terminal bytes < 65536: met"
else
    echo "aim terminal bytes < 65536: MISSED"
    missed=1
fi
if ((missed)); then
    exit 3
fi
