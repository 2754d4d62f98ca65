#!/usr/bin/env bash
# Rows per second and peak memory of bintally on a generated table of ten
# million rows, with an awk one-liner over the same file for comparison.
# Targets: at least 3 times the awk rate, peak resident memory under 4 MiB.
#
# usage: bench/bintally_bench.sh BUILD_DIR
# Needs /usr/bin/time (Debian package "time") for the peak memory; without it
# the peak is sampled from /proc while bintally runs, which can miss the top.
set -euo pipefail

build=${1:?usage: bintally_bench.sh BUILD_DIR}
bintally=$build/bintally
make_table=$build/bench/make_table
rows=10000000
runs=3
for program in "$bintally" "$make_table"; do
    [[ -x $program ]] || { echo "bintally_bench: $program: not built" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
table=$scratch/table.csv
"$make_table" "$rows" "$table"
cat "$table" > /dev/null  # both programs then read from the page cache

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# Peak resident memory in KiB of "$@" run with standard output to $scratch/out.
peak_kib() {
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f %M -o "$scratch/peak" "$@" > "$scratch/out"
        cat "$scratch/peak"
        return
    fi
    "$@" > "$scratch/out" &
    local pid=$! peak=0 seen
    while seen=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [[ -n $seen ]]; do
        peak=$seen
        sleep 0.005
    done
    wait "$pid"
    echo "$peak"
}

# The best of $runs wall-clock times, in microseconds; the two programs take
# turns so that a busy machine slows both alike.
best_bintally=0 best_awk=0
for _ in $(seq "$runs"); do
    start=$(now_us)
    "$bintally" "$table" > "$scratch/report"
    took=$(( $(now_us) - start ))
    (( best_bintally == 0 || took < best_bintally )) && best_bintally=$took

    start=$(now_us)
    awk -F, 'NR>1{t[int($1)]+=$2} END{for (k in t) s += t[k]; print s}' "$table" > "$scratch/awk_sum"
    took=$(( $(now_us) - start ))
    (( best_awk == 0 || took < best_awk )) && best_awk=$took
done

# Both must have counted the same rows.
report_sum=$(awk -F, '{ s += $2 } END { print s }' "$scratch/report")
if [[ $report_sum != "$(cat "$scratch/awk_sum")" ]]; then
    echo "bintally_bench: totals differ: bintally $report_sum, awk $(cat "$scratch/awk_sum")" >&2
    exit 1
fi

peak=$(peak_kib "$bintally" "$table")
if [[ -x /usr/bin/time ]]; then how="/usr/bin/time"; else how="sampled VmHWM; install the time package for an exact figure"; fi
awk_name=$(readlink -f "$(command -v awk)")

awk -v rows="$rows" -v b="$best_bintally" -v a="$best_awk" -v peak="$peak" -v how="$how" -v awkname="$awk_name" 'BEGIN {
    printf "table:          %d rows\n", rows
    printf "bintally:       %.3f s, %.2f million rows/s\n", b / 1e6, rows / b
    printf "awk (%s): %.3f s, %.2f million rows/s\n", awkname, a / 1e6, rows / a
    printf "ratio:          %.2fx (target at least 3x): %s\n", a / b, (a / b >= 3 ? "met" : "MISSED")
    printf "peak memory:    %d KiB (%.2f MiB, %s; target under 4 MiB): %s\n", peak, peak / 1024, how, (peak < 4096 ? "met" : "MISSED")
}'
