#!/usr/bin/env bash
# Rows per second and peak memory of bintally on a generated table of ten
# million rows, with an awk one-liner over the same file for comparison.
# Targets: at least 3 times the awk rate, peak resident memory under 4 MiB.
#
# usage: bench/bintally_bench.sh [BUILD_DIR]      (default: build/release)
# Needs bintally and bench/make_table built in BUILD_DIR.
# Environment: BENCH_DIR  scratch directory (default: a fresh one in $TMPDIR
#                         or /tmp)
#              REPEATS    rounds, the fastest of each timing counts (default 3)
#              ROWS       rows in the table (default 10000000)
# Peak memory: see bench/lib.sh; polled from /proc, it can miss the top.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

build=${1:-$bench_root/build/release}
repeats=${REPEATS:-3}
rows=${ROWS:-10000000}

need_built "$build" bintally bench/make_table
bintally=$build/bintally
make_table=$build/bench/make_table

make_scratch bintally_bench
table=$scratch/table.csv
"$make_table" "$rows" "$table"
cat "$table" > /dev/null  # both programs then read from the page cache

# The two programs take turns so that a busy machine slows both alike.
for ((round = 0; round < repeats; round++)); do
    measure "$bintally" "$table"
    keep_best bintally
    mv "$scratch/stdout" "$scratch/report"

    measure awk -F, 'NR>1{t[int($1)]+=$2} END{for (k in t) s += t[k]; print s}' "$table"
    keep_best awk
    mv "$scratch/stdout" "$scratch/awk_sum"
done

# Both must have counted the same rows.
report_sum=$(awk -F, '{ s += $2 } END { print s }' "$scratch/report")
if [[ $report_sum != "$(cat "$scratch/awk_sum")" ]]; then
    echo "bintally_bench: totals differ: bintally $report_sum, awk $(cat "$scratch/awk_sum")" >&2
    exit 1
fi

if [[ $peak_by == proc ]]; then how="sampled VmHWM; install the time package for an exact figure"; else how="/usr/bin/time"; fi
awk_name=$(readlink -f "$(command -v awk)")
speedup=$(ratio "$best_ns_awk" "$best_ns_bintally")
peak=$best_kib_bintally

# Rows per nanosecond times 1000 is millions of rows per second.
echo "table:          $rows rows"
echo "bintally:       $(seconds "$best_ns_bintally") s, $(ratio $((rows * 1000)) "$best_ns_bintally") million rows/s"
echo "awk ($awk_name): $(seconds "$best_ns_awk") s, $(ratio $((rows * 1000)) "$best_ns_awk") million rows/s"
echo "ratio:          ${speedup}x (target at least 3x): $(verdict "$speedup" 3 ">=")"
echo "peak memory:    $peak KiB ($(mib "$peak") MiB, $how; target under 4 MiB): $(verdict "$peak" 4096 "<")"
