#!/usr/bin/env bash
# Measures catalog export and catalog import on a generated catalogue of 1,000,000 records
# against Python's csv module doing the same conversion in the same run (the fixed-width lines
# to CSV rows, and CSV rows back to fixed-width lines, the month words and unknown fields as the
# suite has them), and the linearity of both from 32,767 records (32,767, 262,136, 1,000,000).
#
#   bench/csv.sh [BIN_DIR]
#
# BIN_DIR holds catalog and gen-catalog; without it an optimised build is made in
# build/csv-release first. KIV_BENCH_REPS changes the number of runs (5); medians are reported.
# Every run is checked: the export must be what Python writes, and the import must give back
# the catalogue byte for byte. Aims: each faster than Python, and the time per record at
# 1,000,000 within 1.5 times that at 32,767.
# Exit status: 0 aims met, 3 an aim missed, 1 a run failed.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

findTools csv-release "${1:-}" catalog gen-catalog
makeScratch
command -v python3 >/dev/null || { echo "$script: python3 is needed" >&2; exit 1; }

cat >"$scratch/export.py" <<'PY'
import csv, sys
months = {"JANUARY..": "JANUARY", "FEBRUARY.": "FEBRUARY", "MARCH....": "MARCH", "APRIL....": "APRIL",
          "MAY......": "MAY", "JUNE.....": "JUNE", "JULY.....": "JULY", "AUGUST...": "AUGUST",
          "SEPTEMBER": "SEPTEMBER", "OCTOBER..": "OCTOBER", "NOVEMBER.": "NOVEMBER", "DECEMBER.": "DECEMBER"}
with open(sys.argv[1], encoding="cp437", newline="") as src, open(sys.argv[2], "w", encoding="utf-8", newline="") as out:
    w = csv.writer(out, lineterminator="\r\n")
    w.writerow(["name", "product types", "telephone", "month", "year"])
    for line in src:
        line = line.rstrip("\r\n")
        if not line:
            continue
        year = line[94:98].rstrip(" ")
        w.writerow([line[0:35].rstrip(" "), line[35:70].rstrip(" "), line[70:85].rstrip(" "),
                    months.get(line[85:94], ""), "" if year == "????" else year])
PY
cat >"$scratch/import.py" <<'PY'
import csv, sys
words = ["JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......", "JUNE.....", "JULY.....", "AUGUST...",
         "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."]
months = {w.rstrip("."): w for w in words}
with open(sys.argv[1], encoding="utf-8", newline="") as src, open(sys.argv[2], "w", encoding="cp437", newline="") as out:
    rows = csv.reader(src)
    next(rows)
    for name, types, telephone, month, year in rows:
        out.write(name.upper().ljust(35) + types.upper().ljust(35) + telephone.upper().ljust(15) +
                  months.get(month.upper(), "?????????") + (year or "????") + "\r\n")
PY

# ms COMMAND...: milliseconds of one run; a failed run ends the script.
ms() {
    local start finish
    start=$(nowUs)
    if ! "$@" >/dev/null 2>"$scratch/stderr.txt"; then
        echo "$script: $* failed:" >&2
        cat "$scratch/stderr.txt" >&2
        exit 1
    fi
    finish=$(nowUs)
    awk -v us=$((finish - start)) 'BEGIN { printf "%.1f", us / 1000 }'
}

status=0
declare -A perRecord
for records in 32767 262136 1000000; do
    dir=$scratch/$records
    mkdir -p "$dir/from" "$dir/to"
    "$bindir/gen-catalog" "$records" --no-empty-lines --all-capitals >"$dir/from/catalog.dat"
    exports=() imports=() pyExports=() pyImports=()
    for ((rep = 0; rep < reps; ++rep)); do
        rm -f "$dir/to/catalog.dat" "$dir/to/catalog.undo"
        exports+=("$(cd "$dir/from" && ms "$bindir/catalog" export ../out.csv)")
        imports+=("$(cd "$dir/to" && ms "$bindir/catalog" import ../out.csv)")
        pyExports+=("$(ms python3 "$scratch/export.py" "$dir/from/catalog.dat" "$dir/py.csv")")
        pyImports+=("$(ms python3 "$scratch/import.py" "$dir/py.csv" "$dir/py.dat")")
    done
    if ! cmp -s "$dir/out.csv" "$dir/py.csv" || ! cmp -s "$dir/to/catalog.dat" "$dir/from/catalog.dat"; then
        echo "$script: $records records: the export is not Python's, or the import not the catalogue" >&2
        exit 1
    fi
    e=$(median "${exports[@]}") i=$(median "${imports[@]}")
    pe=$(median "${pyExports[@]}") pi=$(median "${pyImports[@]}")
    printf '%8d records: export %8.1f ms (python %8.1f, %s x)  import %8.1f ms (python %8.1f, %s x)\n' \
        "$records" "$e" "$pe" "$(ratio "$pe" "$e")" "$i" "$pi" "$(ratio "$pi" "$i")"
    perRecord[export$records]=$(awk -v t="$e" -v n="$records" 'BEGIN { print t / n }')
    perRecord[import$records]=$(awk -v t="$i" -v n="$records" 'BEGIN { print t / n }')
    if ((records == 1000000)); then
        atMost "$e" 1 "$pe" || { echo "export slower than Python"; status=3; }
        atMost "$i" 1 "$pi" || { echo "import slower than Python"; status=3; }
    fi
done
for way in export import; do
    growth=$(ratio "${perRecord[${way}1000000]}" "${perRecord[${way}32767]}")
    echo "$way: time per record at 1,000,000 is $growth x that at 32,767"
    atMost "${perRecord[${way}1000000]}" 1.5 "${perRecord[${way}32767]}" || status=3
done
exit $status
