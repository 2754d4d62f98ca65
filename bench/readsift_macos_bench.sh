#!/usr/bin/env bash
# Throughput and peak memory of readsift-macos at about half the records kept,
# each judged against a yardstick measured in the same run:
#   run time / `wc -l` time on the same file                target <= 3
#   peak resident memory / (1.5 x kept bytes + 8 MiB)        target <= 1
#
# usage: bench/readsift_macos_bench.sh [BUILD_DIR]   (default: build/release)
# Needs readsift-macos and bench/make_fastq built in BUILD_DIR.
# Environment: BENCH_DIR  scratch directory (default: a fresh one in $TMPDIR
#                         or /tmp; a tmpfs such as /dev/shm keeps the disk out)
#              REPEATS    runs per timing, the fastest counts (default 3)
#              RECORDS    records in the input (default 1000000)
# Peak memory comes from GNU time (/usr/bin/time -f) or BSD time (-l).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
repeats=${REPEATS:-3}
records=${RECORDS:-1000000}
length=150

filter=$build/readsift-macos
make_fastq=$build/bench/make_fastq
for tool in "$filter" "$make_fastq"; do
    if [[ ! -x $tool ]]; then
        echo "missing $tool; build it with: cmake --build $build --target readsift-macos make_fastq" >&2
        exit 2
    fi
done

scratch=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/readsift_macos_bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
input=$scratch/in.fq
output=$scratch/out.fq

# GNU date knows %N; elsewhere perl stands in, at a few milliseconds' cost.
if [[ $(date +%N) =~ ^[0-9]+$ ]]; then
    now_ns() { date +%s%N; }
else
    now_ns() { perl -MTime::HiRes=time -e 'printf "%.0f\n", time * 1e9'; }
fi

# Prints "nanoseconds peak_kib" for one run of "$@", standard output discarded.
timed_run() {
    local start end peak
    start=$(now_ns)
    if /usr/bin/time -f %M -o "$scratch/peak" true 2>/dev/null; then
        /usr/bin/time -f %M -o "$scratch/peak" "$@" >/dev/null
        peak=$(tail -n 1 "$scratch/peak")
    else
        /usr/bin/time -l "$@" >/dev/null 2>"$scratch/peak"
        peak=$(awk '/maximum resident set size/ { print int($1 / 1024) }' "$scratch/peak")
    fi
    end=$(now_ns)
    echo "$((end - start)) $peak"
}

# Fastest time and highest peak over the repeats: "nanoseconds peak_kib".
best_of() {
    local i result best_ns='' best_kib=0 ns kib
    for ((i = 0; i < repeats; ++i)); do
        result=$(timed_run "$@")
        read -r ns kib <<<"$result"
        if [[ -z $best_ns ]] || ((ns < best_ns)); then best_ns=$ns; fi
        if ((kib > best_kib)); then best_kib=$kib; fi
    done
    echo "$best_ns $best_kib"
}

"$make_fastq" "$records" "$length" "$input"
input_bytes=$(wc -c <"$input")

# Quality threshold 20 keeps about half (see bench/make_fastq.cpp).
read -r run_ns run_kib <<<"$(best_of "$filter" "$input" 0 101 0 20 "$output")"
kept_bytes=$(wc -c <"$output")
kept_records=$(($(wc -l <"$output") / 4))
# Nothing kept: the reading and testing alone, to tell them from collecting and writing.
read -r none_ns _ <<<"$(best_of "$filter" "$input" 101 102 0 0 "$output")"
read -r wc_ns _ <<<"$(best_of wc -l "$input")"

awk -v in_bytes="$input_bytes" -v records="$records" -v kept_bytes="$kept_bytes" \
    -v kept_records="$kept_records" -v run_ns="$run_ns" -v run_kib="$run_kib" \
    -v wc_ns="$wc_ns" -v none_ns="$none_ns" 'BEGIN {
    mib = 1024 * 1024
    seconds = run_ns / 1e9
    time_ratio = run_ns / wc_ns
    peak = run_kib * 1024
    allowed = 1.5 * kept_bytes + 8 * mib
    printf "input          %d records, %.1f MiB\n", records, in_bytes / mib
    printf "kept           %d records (%.1f%%), %.1f MiB\n", kept_records, 100 * kept_records / records, kept_bytes / mib
    printf "readsift-macos %.3f s, %.0f MB/s, %.0f records/s\n", seconds, in_bytes / 1e6 / seconds, records / seconds
    printf "wc -l          %.3f s\n", wc_ns / 1e9
    printf "nothing kept   %.3f s, %.2f of wc -l\n", none_ns / 1e9, none_ns / wc_ns
    printf "time ratio     %.2f (target <= 3): %s\n", time_ratio, time_ratio <= 3 ? "met" : "MISSED"
    printf "peak memory    %.1f MiB, allowed %.1f MiB (%.2f of it): %s\n", peak / mib, allowed / mib, peak / allowed, peak <= allowed ? "met" : "MISSED"
}'
