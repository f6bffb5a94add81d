#!/usr/bin/env bash
# Runs every fuzz target long: KIV_FUZZ_SECONDS each (default 300), one after the other, from the
# seeds in fuzz/corpus and the corpus of the previous long run, and prints the table of
# fuzz/run-fuzzers (executions, executions per second, cov:, ft:, corpus size).
#
#   bench/fuzz.sh [BIN_DIR]
#
# BIN_DIR holds the fuzz-* programs; without it they are built with clang in build/fuzz (as
# ./run-tests builds them). The corpus grows in build/fuzz-corpus (KIV_FUZZ_WORK), which a
# failing input and each target's log join. Exit status: 0 no target failed, 1 one did.
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds=${KIV_FUZZ_SECONDS:-300}
work=${KIV_FUZZ_WORK:-$root/build/fuzz-corpus}

if [[ -n ${1:-} ]]; then
  bindir=$(cd "$1" && pwd)
else
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIV_FUZZ=ON -DKIV_TESTS=OFF -DKIV_BENCH=OFF >/dev/null
  cmake --build "$root/build/fuzz" --target fuzzers
  bindir=$root/build/fuzz/bin
fi
echo "$seconds s per target; corpus and logs in $work"
"$root/fuzz/run-fuzzers" "$bindir" "$seconds" "$work"
