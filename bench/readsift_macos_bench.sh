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
#              REPEATS    rounds, the fastest of each timing counts (default 3)
#              RECORDS    records in the input (default 1000000)
# Peak memory: see bench/lib.sh.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

build=${1:-$bench_root/build/release}
repeats=${REPEATS:-3}
records=${RECORDS:-1000000}
length=150

need_built "$build" readsift-macos bench/make_fastq
filter=$build/readsift-macos
make_fastq=$build/bench/make_fastq

make_scratch readsift_macos_bench
input=$scratch/in.fq
output=$scratch/out.fq

"$make_fastq" "$records" "$length" "$input"
input_bytes=$(file_bytes "$input")

# Each round runs every measurement once, so a change in the machine's load
# shifts them all alike.
kept_bytes=''
for ((round = 0; round < repeats; round++)); do
    # Quality threshold 20 keeps about half (see bench/make_fastq.cpp).
    measure "$filter" "$input" 0 101 0 20 "$output"
    keep_best half
    if [[ -z $kept_bytes ]]; then
        kept_bytes=$(file_bytes "$output")
        kept_records=$(($(wc -l <"$output") / 4))
    fi
    # Nothing kept: the reading and testing alone, to tell them from collecting and writing.
    measure "$filter" "$input" 101 102 0 0 "$output"
    keep_best none
    measure wc -l "$input"
    keep_best wc
done

run_ns=$best_ns_half
time_ratio=$(ratio "$run_ns" "$best_ns_wc")
allowed_kib=$(awk -v k="$kept_bytes" 'BEGIN { printf "%.0f", 1.5 * k / 1024 + 8 * 1024 }')
memory_ratio=$(ratio "$best_kib_half" "$allowed_kib")

awk -v in_bytes="$input_bytes" -v records="$records" -v kept_bytes="$kept_bytes" \
    -v kept_records="$kept_records" -v run_ns="$run_ns" 'BEGIN {
    mib = 1024 * 1024
    seconds = run_ns / 1e9
    printf "input          %d records, %.1f MiB\n", records, in_bytes / mib
    printf "kept           %d records (%.1f%%), %.1f MiB\n", kept_records, 100 * kept_records / records, kept_bytes / mib
    printf "readsift-macos %.3f s, %.0f MB/s, %.0f records/s\n", seconds, in_bytes / 1e6 / seconds, records / seconds
}'
echo "wc -l          $(seconds "$best_ns_wc") s"
echo "nothing kept   $(seconds "$best_ns_none") s, $(ratio "$best_ns_none" "$best_ns_wc") of wc -l"
echo "time ratio     $time_ratio (target <= 3): $(verdict "$time_ratio" 3 "<=")"
echo "peak memory    $(mib "$best_kib_half" 1) MiB, allowed $(mib "$allowed_kib" 1) MiB" \
    "($memory_ratio of it): $(verdict "$memory_ratio" 1 "<=")"
