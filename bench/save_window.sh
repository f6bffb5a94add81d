#!/usr/bin/env bash
# Measures how long a save of the record editor leaves catalog.dat unwatched: the time from its
# last look at catalog.dat (the stat that tells whether another changed it meanwhile) to the end
# of the rename that puts the new version in place, on a catalogue of 1,000,000 records
# (KIV_BENCH_RECORDS), under strace: from the look to the rename's start (look_ms), and the
# rename itself (rename_ms, which on ext4 frees the old file's blocks). Beside them, the time the
# new version's sync takes, which comes before that look, as the undo journal's entry does
# (sync_ms).
#
#   bench/save_window.sh [BIN_DIR]
#
# Each run starts the menu on a fresh copy of the catalogue and adds one record (A, five fields);
# the menu then ends with the keys. BIN_DIR holds catalog and gen-catalog; without it a release
# build is made in build/release first. KIV_BENCH_REPS changes the number of runs (5); medians are
# reported. strace's own cost lengthens every system call traced, so the figures are an upper
# bound. No aim: a window of the rename alone is the design. Exit status 0, or 1 when a run
# failed or strace is missing.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools release "${1:-}" catalog gen-catalog
if ! command -v strace >/dev/null; then
    echo "$script: strace not found (Debian package strace)" >&2
    exit 1
fi
makeScratch
records=${KIV_BENCH_RECORDS:-1000000}
"$bindir/gen-catalog" "$records" >"$scratch/catalog.master"

looks=() renames=() syncs=()
for ((run = 1; run <= reps; run++)); do
    dir=$scratch/run
    rm -rf "$dir"
    mkdir "$dir"
    cp "$scratch/catalog.master" "$dir/catalog.dat"
    (cd "$dir" && printf 'ANEW\rT\rP\r1\r2000\r' |
        KIV_SCREEN_FILE=$dir/screen.txt strace -f -ttt -T -o "$dir/trace" \
            -e trace=openat,newfstatat,statx,stat,fsync,rename,renameat,renameat2 "$bindir/catalog" \
            >/dev/null 2>"$dir/stderr.txt") || true
    if ! grep -q 'no more keys' "$dir/stderr.txt"; then
        echo "$script: run $run failed:" >&2
        cat "$dir/stderr.txt" >&2
        exit 1
    fi
    # The rename of catalog.dat's new version, the last stat of catalog.dat before it, and the
    # sync before that; times in seconds, "<start> ... <duration>".
    look='' rename='' sync=''
    read -r look rename sync < <(awk '
        function took(line) { match(line, /<[0-9.]+>$/); return substr(line, RSTART + 1, RLENGTH - 2) }
        $3 ~ /^(newfstatat|statx|stat)\(/ && $0 ~ /"catalog\.dat"/ { looked = $2 }
        $3 ~ /^openat\(/ && $0 ~ /"catalog\.dat~kiv-/ { match($0, /= [0-9]+ </); fresh = substr($0, RSTART + 2, RLENGTH - 4) }
        $3 ~ /^fsync\(/ && fresh != "" && $3 == "fsync(" fresh ")" { synced = took($0); fresh = "" }
        $3 ~ /^rename/ && $0 ~ /catalog\.dat~kiv-/ && $0 ~ /"catalog\.dat"\)/ {
            printf "%.3f %.3f %.3f\n", ($2 - looked) * 1000, took($0) * 1000, synced * 1000; exit
        }' "$dir/trace")
    if [[ -z $look ]]; then
        echo "$script: run $run: no rename of catalog.dat's new version in the trace" >&2
        exit 1
    fi
    looks+=("$look")
    renames+=("$rename")
    syncs+=("$sync")
done
printf 'records=%s runs=%s look_ms=%s rename_ms=%s sync_ms=%s\n' "$records" "$reps" "$(median "${looks[@]}")" \
    "$(median "${renames[@]}")" "$(median "${syncs[@]}")"
