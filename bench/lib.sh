# Helpers shared by the benchmark scripts beside this file, which source it
# after `set -euo pipefail`. Written for bash 3.2 and BSD tools as well, since
# readsift_macos_bench.sh is meant to run on macOS too.
#
# Peak memory comes from GNU time (/usr/bin/time, Debian package "time") or
# BSD time (-l); without either, VmHWM is polled from /proc, which also blurs
# the timings a little.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# need_built BUILD_DIR NAME...: exits with 2 unless each NAME, a path below
# BUILD_DIR, is an executable there.
need_built() {
    local build=$1 name missing=''
    shift
    for name; do
        if [[ -z $missing && ! -x $build/$name ]]; then missing=$build/$name; fi
    done
    if [[ -n $missing ]]; then
        local targets=("${@##*/}")
        echo "missing $missing; build it with:" >&2
        echo "  cmake --build $build --target ${targets[*]}" >&2
        exit 2
    fi
}

# make_scratch NAME [PARENT]: sets scratch to a fresh directory in PARENT
# (default: BENCH_DIR, else TMPDIR, else /tmp), removed on exit together with
# every one made before.
scratch_dirs=()
make_scratch() {
    scratch=$(mktemp -d "${2:-${BENCH_DIR:-${TMPDIR:-/tmp}}}/$1.XXXXXX")
    scratch_dirs+=("$scratch")
    trap 'rm -rf "${scratch_dirs[@]}"' EXIT
}

# fs_type DIR: the file system type of DIR (tmpfs, ext4, apfs ...).
fs_type() { df -T "$1" 2>/dev/null | awk 'NR == 2 { print $2 }' || true; }

# GNU date knows %N; elsewhere perl stands in, at a few milliseconds' cost.
if [[ $(date +%N) =~ ^[0-9]+$ ]]; then
    now_ns() { date +%s%N; }
else
    now_ns() { perl -MTime::HiRes=time -e 'printf "%.0f\n", time * 1e9'; }
fi

if /usr/bin/time -f %M -o /dev/null true 2>/dev/null; then
    peak_by=gnu
elif /usr/bin/time -l true >/dev/null 2>&1; then
    peak_by=bsd
else
    peak_by=proc
fi

# measure CMD...: sets run_ns (wall time) and run_kib (peak resident set) for
# one run; its standard output goes to $scratch/stdout.
measure() {
    local start end
    start=$(now_ns)
    case $peak_by in
    gnu)
        /usr/bin/time -f %M -o "$scratch/peak" "$@" >"$scratch/stdout"
        end=$(now_ns)
        run_kib=$(tail -n 1 "$scratch/peak")
        ;;
    bsd)
        /usr/bin/time -l "$@" >"$scratch/stdout" 2>"$scratch/peak"
        end=$(now_ns)
        run_kib=$(awk '/maximum resident set size/ { print int($1 / 1024) }' "$scratch/peak")
        ;;
    proc)
        local pid key value
        run_kib=0
        "$@" >"$scratch/stdout" &
        pid=$!
        # Builtins only, so the polling steals little time from the run.
        while kill -0 "$pid" 2>/dev/null; do
            while read -r key value _; do
                if [[ $key == VmHWM: ]]; then run_kib=$value; fi
            done <"/proc/$pid/status" 2>/dev/null || true
            sleep 0.005
        done
        wait "$pid"
        end=$(now_ns)
        ;;
    esac
    run_ns=$((end - start))
}

# keep_best LABEL: keeps the fastest run_ns in best_ns_LABEL and the highest
# run_kib in best_kib_LABEL. Plain variables, as bash 3.2 has no associative
# arrays.
keep_best() {
    local ns=best_ns_$1 kib=best_kib_$1
    if [[ -z ${!ns:-} ]] || ((run_ns < ${!ns})); then printf -v "$ns" %s "$run_ns"; fi
    if [[ -z ${!kib:-} ]] || ((run_kib > ${!kib})); then printf -v "$kib" %s "$run_kib"; fi
}

# wc, as BSD stat lacks -c; BSD wc pads the count with blanks.
file_bytes() { wc -c <"$1" | tr -d ' '; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
# mib KIB [DECIMALS]: KIB in MiB, to 2 decimals unless told otherwise.
mib() { awk -v k="$1" -v d="${2:-2}" 'BEGIN { printf "%." d "f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict VALUE TARGET OP: "met" when VALUE OP TARGET holds, OP one of < <= >= >.
verdict() {
    awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN {
        ok = op == "<" ? v < t : op == "<=" ? v <= t : op == ">=" ? v >= t : v > t
        print ok ? "met" : "MISSED"
    }'
}
