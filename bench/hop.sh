#!/usr/bin/env bash
# Measures one program hop: the menu starting the record counter kiv-e and kiv-e starting the
# menu again, on the demo catalogue. Each run starts the menu and leaves it with X (through
# kiv-f); the hop is the run that goes through G and a key first, less the run that does not.
# Both are measured through the scripted console and on a real 80 x 25 terminal (pty-run), the
# terminal in its own palette (KIV_COLOURS=terminal). Besides, the bytes sent to the terminal:
# by the run that paints the menu whole and leaves (X), and by the hop, in the palette and with
# the old screen's exact colours (KIV_COLOURS=exact, 24-bit SGR), one untimed run each.
#
#   bench/hop.sh [BIN_DIR]
#
# BIN_DIR holds catalog, kiv-e, kiv-f and pty-run. Without it a release build is made in
# build/release first. KIV_BENCH_REPS changes the number of runs (5); medians are reported.
# There is no aim; the figures are for comparing builds. Exit status: 0, or 1 when a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" catalog kiv-e kiv-f pty-run
makeScratch
dir=$scratch
cp "$root/demo-data/catalog.dat" "$dir/catalog.dat"
cd "$dir"



# terminalRun COLOURS KEYS: pty-run's report of one chain on a pseudo-terminal.
terminalRun() {
    local line
    if ! line=$(KIV_COLOURS=$1 "$bindir/pty-run" --keys "$2" "$bindir/catalog"); then
        echo "hop.sh: terminal run with keys $2 (KIV_COLOURS=$1) failed: $line" >&2
        exit 1
    fi
    echo "$line"
}

# terminalMs KEYS: milliseconds of one chain on a pseudo-terminal.
terminalMs() {
    local line
    line=$(terminalRun terminal "$1")
    line=${line%% *}
    echo "${line#elapsed_ms=}"
}

# terminalBytes COLOURS KEYS: the bytes one chain sends to the terminal.
terminalBytes() {
    local line
    line=$(terminalRun "$1" "$2")
    line=${line#* terminal_bytes=}
    echo "${line%% *}"
}

scriptedOut=()
scriptedHop=()
terminalOut=()
terminalHop=()
for ((run = 1; run <= reps; run++)); do
    scriptedOut+=("$(scriptedMs X)")
    scriptedHop+=("$(scriptedMs GkX)")
    terminalOut+=("$(terminalMs X)")
    terminalHop+=("$(terminalMs GkX)")
done

hop() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a - b }'
}
sOut=$(median "${scriptedOut[@]}")
sHop=$(median "${scriptedHop[@]}")
tOut=$(median "${terminalOut[@]}")
tHop=$(median "${terminalHop[@]}")
printf '%-10s %12s %14s %8s\n' console menu_x_ms menu_g_k_x_ms hop_ms
printf '%-10s %12.2f %14.2f %8s\n' scripted "$sOut" "$sHop" "$(hop "$sHop" "$sOut")"
printf '%-10s %12.2f %14.2f %8s\n' terminal "$tOut" "$tHop" "$(hop "$tHop" "$tOut")"
echo "($reps runs each, medians; the hop is catalog -> kiv-e -> catalog)"

printf '\n%-10s %14s %14s %10s\n' colours menu_x_bytes menu_g_k_x_bytes hop_bytes
for colours in terminal exact; do
    outBytes=$(terminalBytes "$colours" X)
    hopBytes=$(terminalBytes "$colours" GkX)
    printf '%-10s %14s %14s %10s\n' "$colours" "$outBytes" "$hopBytes" $((hopBytes - outBytes))
done
