# shellcheck shell=bash disable=SC2034  # the variables set here are for the scripts
# The setup that the bench scripts share; each sources it first:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
#
# It turns on strict mode and the C locale and sets root (the tree), reps (KIV_BENCH_REPS, 5 when
# unset) and script (the name of the script, for its messages); the functions below do the rest.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
reps=${KIV_BENCH_REPS:-5}
script=${0##*/}

# findTools BUILD BIN_DIR TOOL...: sets bindir to BIN_DIR (the script's own argument) when it is
# given; without it, makes a release build of the TOOLs (tests off) in build/BUILD and uses its
# bin folder. A missing TOOL ends the script with status 1.
findTools() {
    local build=$root/build/$1 given=$2 tool
    shift 2
    if [[ -n $given ]]; then
        bindir=$(cd "$given" && pwd)
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
        cmake --build "$build" --target "$@"
        bindir=$build/bin
    fi
    for tool in "$@"; do
        if [[ ! -x $bindir/$tool ]]; then
            echo "$script: $bindir/$tool not found; build it first" >&2
            exit 1
        fi
    done
}

# makeScratch: sets scratch to a new temporary folder, removed when the script ends.
makeScratch() {
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
}

# stub PATH: a stand-in program that does nothing, e.g. for the menu that ends a chain. Programs
# are never looked for in the data folder, so its folder becomes the one KIV_PROGRAM_PATH names.
stub() {
    printf '#!/bin/sh\nexit 0\n' >"$1"
    chmod +x "$1"
    KIV_PROGRAM_PATH=$(cd "$(dirname "$1")" && pwd)
    export KIV_PROGRAM_PATH
}

# nowUs: the time in microseconds; EPOCHREALTIME avoids a fork per reading.
nowUs() {
    if [[ -n ${EPOCHREALTIME:-} ]]; then
        local t=$EPOCHREALTIME
        echo "${t/[.,]/}"
    else
        echo $(($(date +%s%N) / 1000))
    fi
}

# scriptedMs KEYS: milliseconds of one run of the menu program (bindir's catalog) through the
# scripted console in the folder dir, KEYS on its standard input; a failed run ends the script.
scriptedMs() {
    rm -f "$dir/screen.txt"
    local start finish
    start=$(nowUs)
    if ! printf '%s' "$1" | KIV_SCREEN_FILE=$dir/screen.txt "$bindir/catalog" >/dev/null 2>"$dir/stderr.txt"; then
        echo "$script: scripted run with keys $1 failed:" >&2
        cat "$dir/stderr.txt" >&2
        exit 1
    fi
    finish=$(nowUs)
    awk -v us=$((finish - start)) 'BEGIN { printf "%.3f", us / 1000 }'
}

# median VALUE...: the median of the numbers.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# maximum VALUE...: the largest of the whole numbers.
maximum() {
    printf '%s\n' "$@" | sort -n | tail -n 1
}

# field NAME FILE: the value of the last NAME=<number> in FILE, as in run-measured's report
# ("elapsed_ms", "peak_rss_kib").
field() {
    grep -o "$1=[0-9.]*" "$2" | tail -n 1 | cut -d= -f2
}

# ratio A B: A / B to two places, "inf" when B is 0.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'
}

# atMost A FACTOR B: succeeds when A <= FACTOR x B.
atMost() {
    awk -v a="$1" -v f="$2" -v b="$3" 'BEGIN { exit !(a <= f * b) }'
}

# datePasses FILE YEAR: the passes kiv-d makes over the catalogue FILE in the year YEAR: the count,
# one month pass for each month (January to December, or the unknown month for any other month
# field) of each year that holds a record to write, and the unknown-year pass when a year is
# "????". The year is characters 95-98 of a line of 98 characters or more, else its last four;
# a blank line is written nowhere and needs no pass.
datePasses() {
    awk -v now="$2" '
        BEGIN {
            split("JANUARY.. FEBRUARY. MARCH.... APRIL.... MAY...... JUNE..... JULY..... AUGUST... SEPTEMBER OCTOBER.. NOVEMBER. DECEMBER.", w, " ")
            for (i = 1; i <= 12; i++) words[w[i]] = i
        }
        { sub(/\r$/, "") }
        { y = length($0) >= 98 ? substr($0, 95, 4) : length($0) > 4 ? substr($0, length($0) - 3) : $0 }
        y == "????" { unknown = 1; next }
        /^ *$/ { next }
        {
            sub(/^ */, "", y); v = match(y, /^[0-9]+/) ? substr(y, 1, RLENGTH) + 0 : 0
            m = substr($0, 86, 9); seen[v, (m in words) ? words[m] : 13] = 1
        }
        END { n = 0; for (k in seen) n++; print 1 + n + unknown }' "$1"
}
