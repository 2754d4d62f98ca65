#!/usr/bin/env bash
# Throughput, cost per kept record and peak memory of readsift, each judged
# against a yardstick measured in the same run on the same machine:
#   keep-nothing time / `wc -l` time                       target <= 3
#   ((t50 - t0) / kept) / bare open-append-write-close     target <= 1.2
#     once with the output on a tmpfs, once on disk
#   peak resident memory, at two input sizes               target < 8 MiB, flat
#
# usage: bench/readsift_bench.sh [BUILD_DIR]      (default: build/release)
# Needs readsift, bench/make_fastq and bench/append_floor built in BUILD_DIR.
# Environment: BENCH_DIR  scratch directory of the input (default: a fresh one
#                         in $TMPDIR or /tmp)
#              TMPFS_DIR  where the tmpfs output goes (default /dev/shm)
#              DISK_DIR   where the disk output goes (default /var/tmp)
#              REPEATS    rounds, the best of each timing counts (default 5)
#              RECORDS    records of the main input (default 1000000)
#              PROGRAM    program in BUILD_DIR to measure (default readsift)
# Peak memory: see bench/lib.sh.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

build=${1:-$bench_root/build/release}
repeats=${REPEATS:-5}
records=${RECORDS:-1000000}
program=${PROGRAM:-readsift}
length=150
big_factor=4

need_built "$build" "$program" bench/make_fastq bench/append_floor
filter=$build/$program
make_fastq=$build/bench/make_fastq
append_floor=$build/bench/append_floor

# The kept records go to a tmpfs, where only the system calls cost, and to a
# disk, as in a user's run.
places=(tmpfs disk)
make_scratch readsift_out "${TMPFS_DIR:-/dev/shm}"
output_tmpfs=$scratch/out.fq
make_scratch readsift_out "${DISK_DIR:-/var/tmp}"
output_disk=$scratch/out.fq
make_scratch readsift_bench
input=$scratch/in.fq
big_input=$scratch/big.fq
output=$output_disk

# Thresholds documented in make_fastq.cpp.
keep_nothing=(101 102 0 0)
keep_half=(0 101 0 20)
# Every sequence passes and every quality line is judged, yet no mean reaches 100.
judge_all=(0 101 0 100)

echo "program      $filter"
echo "input in     $scratch ($(fs_type "$scratch"))"
echo "output in    ${output_tmpfs%/*} ($(fs_type "${output_tmpfs%/*}")), ${output_disk%/*} ($(fs_type "${output_disk%/*}"))"
"$make_fastq" "$records" "$length" "$input"
bytes=$(file_bytes "$input")
echo "input        $records records of $length bases, $bytes bytes"
wc -l "$input" >/dev/null  # page cache warm for every timed run

# Each round runs every measurement once, so a change in the machine's load
# between rounds shifts them all alike; the best of the rounds counts.
kept=0
record_bytes=0
for ((round = 0; round < repeats; round++)); do
    measure wc -l "$input"
    keep_best wc

    rm -f "$output"
    measure "$filter" "$input" "${keep_nothing[@]}" "$output"
    keep_best t0
    if [[ -e $output ]]; then
        echo "the keep-nothing run wrote records" >&2
        exit 1
    fi

    measure "$filter" "$input" "${judge_all[@]}" "$output"
    keep_best tq

    for place in "${places[@]}"; do
        out_var=output_$place
        out=${!out_var}
        rm -f "$out"
        measure "$filter" "$input" "${keep_half[@]}" "$out"
        keep_best "t50_$place"
        if ((kept == 0)); then
            kept=$(($(wc -l <"$out") / 4))
            record_bytes=$((($(file_bytes "$out") + kept / 2) / kept))
        fi

        rm -f "$out"
        measure "$append_floor" "$out" "$kept" "$record_bytes"
        run_ns=$(awk '{ printf "%.0f", $1 * 1e9 }' "$scratch/stdout")
        keep_best "floor_$place"
        rm -f "$out"
    done
done

"$make_fastq" $((records * big_factor)) "$length" "$big_input"
wc -l "$big_input" >/dev/null
measure "$filter" "$big_input" "${keep_nothing[@]}" "$output"
big_t0_kib=$run_kib
rm -f "$output"
measure "$filter" "$big_input" "${keep_half[@]}" "$output"
big_t50_kib=$run_kib
big_t50_ns=$run_ns
rm -f "$output" "$big_input"

throughput() {
    awk -v ns="$1" -v b="$bytes" -v r="$records" \
        'BEGIN { printf "%8.1f MB/s %10.0f records/s", b / ns * 1e3, r / ns * 1e9 }'
}
per_kept() { awk -v ns="$1" -v k="$kept" 'BEGIN { printf "%.0f", ns / k }'; }

t0=$best_ns_t0
zero_ratio=$(ratio "$t0" "$best_ns_wc")
judge_ns=$(per_kept $((best_ns_tq - t0)))
peak_kib=$(printf '%s\n' "$best_kib_t0" "$best_kib_t50_disk" "$big_t0_kib" "$big_t50_kib" |
    sort -n | tail -n 1)
peak_mib=$(mib "$peak_kib")

echo
echo "best of $repeats rounds              seconds"
echo "wc -l                       $(seconds "$best_ns_wc")  $(throughput "$best_ns_wc")"
echo "keep nothing                $(seconds "$t0")  $(throughput "$t0")"
echo "keep nothing, judge quality $(seconds "$best_ns_tq")  $(throughput "$best_ns_tq")"
for place in "${places[@]}"; do
    t50_var=best_ns_t50_$place
    floor_var=best_ns_floor_$place
    printf 'keep ~50%%, %-5s             %s  %s\n' "$place" "$(seconds "${!t50_var}")" "$(throughput "${!t50_var}")"
    printf 'bare appends, as many, %-5s %s\n' "$place" "$(seconds "${!floor_var}")"
done
echo "  kept $kept records of $record_bytes bytes on average"
echo "keep ~50%, ${big_factor}x input, disk   $(seconds "$big_t50_ns")  (one run)"
echo
echo "keep nothing / wc -l        $zero_ratio   (target <= 3)     $(verdict "$zero_ratio" 3 "<=")"
echo "judging quality             $judge_ns ns per kept record (every record's, spread over the kept)"
for place in "${places[@]}"; do
    t50_var=best_ns_t50_$place
    floor_var=best_ns_floor_$place
    kept_ns=$(per_kept $((${!t50_var} - t0)))
    call_ns=$(per_kept "${!floor_var}")
    kept_ratio=$(ratio "$kept_ns" "$call_ns")
    printf 'cost per kept record, %-5s %s ns, bare append %s ns\n' "$place" "$kept_ns" "$call_ns"
    echo "  ratio to the floor        $kept_ratio   (target <= 1.2)   $(verdict "$kept_ratio" 1.2 "<=")"
done
echo "peak memory, KiB            keep nothing  keep ~50%"
printf '  %-25s %12s %10s\n' "$records records" "$best_kib_t0" "$best_kib_t50_disk"
printf '  %-25s %12s %10s\n' "$((records * big_factor)) records" "$big_t0_kib" "$big_t50_kib"
echo "  highest                   $peak_mib MiB   (target < 8)   $(verdict "$peak_mib" 8 "<")"
# A few pages of slack: the resident set of one run varies a little.
if ((big_t0_kib > best_kib_t0 + 256 || big_t50_kib > best_kib_t50_disk + 256)); then
    echo "  across input sizes        grows   MISSED"
else
    echo "  across input sizes        flat    met"
fi
