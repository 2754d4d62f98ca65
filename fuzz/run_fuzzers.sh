#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a bounded time, after
# replaying the reproducers kept under fuzz/regressions/. Exits non-zero on any
# crash or sanitizer report and names the reproducer it left.
#
# Usage: fuzz/run_fuzzers.sh [build-dir]   (default: the fuzz preset's build/fuzz)
# FUZZ_SECONDS sets the time per target (default 30).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-30}
build=${1:-$root/build/fuzz}
targets=(fuzz_whole_checks fuzz_decimal_checks fuzz_bin_rows fuzz_line_reader)

if ! command -v clang++ > /dev/null; then
    echo "run_fuzzers: clang++ is needed for libFuzzer" >&2
    exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset fuzz -B "$build")
fi
cmake --build "$build" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    exe=$build/fuzz/$target
    work=$build/fuzz-work/$target
    mkdir -p "$work/corpus" "$work/crashes"

    mapfile -t kept < <(find "$root/fuzz/regressions/$target" -type f 2> /dev/null | sort)
    if [ ${#kept[@]} -gt 0 ] && ! "$exe" "${kept[@]}" > "$work/regressions.log" 2>&1; then
        echo "FAIL $target: a kept reproducer fails again (see $work/regressions.log)" >&2
        tail -n 30 "$work/regressions.log" >&2
        status=1
        continue
    fi

    # The growing corpus stays in the build tree; the seeds in the repo are read only.
    if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$work/crashes/" "$work/corpus" "$root/fuzz/corpus/$target" \
            > "$work/fuzz.log" 2>&1; then
        echo "ok   $target: $(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/fuzz.log" | tail -n 1)," \
             "$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/fuzz.log" | grep -o '[0-9]*$') runs"
    else
        echo "FAIL $target: reproducer kept in $work/crashes/ (log: $work/fuzz.log);" \
             "keep it under fuzz/regressions/$target/ as a test" >&2
        ls -1 "$work/crashes" >&2
        tail -n 40 "$work/fuzz.log" >&2
        status=1
    fi
done
exit $status
