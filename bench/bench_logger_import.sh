#!/bin/bash
# Times korvane-batch import --dry-run as a whole process on a year of 1-minute readings of
# two inlets and a pressure channel (527,040 rows, about 19 MB), against `wc -l` on the same
# file (target: at most 10 times as long) and against the obvious pandas script,
# bench/logger_pandas.py (target: at least 10 times as fast), and shows the memory it takes:
# a wide file streams by one night at a time, so a year takes what a month takes; the long
# layout holds every reading, at 16 bytes each.
# Usage: bench/bench_logger_import.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR must hold cli/korvane-batch and bench/bench_core_loggerfiles (a Release build
# gives the meaningful figures). pandas is the Debian package python3-pandas.
set -euo pipefail

build=${1:?Usage: bench_logger_import.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
batch=$build/cli/korvane-batch
repeats=${REPEATS:-11}

for program in "$batch" "$build/bench/bench_core_loggerfiles"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
[ -f "$work/year.csv" ] && [ -f "$work/month-long.csv" ] ||
    "$build/bench/bench_core_loggerfiles" "$work"

# "WALL CPU": the median wall time and the median processor time (user + system) in
# milliseconds of `repeats` samples of the command, after one warm-up run. A sample times
# BATCH runs in a row (default 1) and divides by BATCH: bash's clock shows milliseconds, too
# coarse for a command of a few.
measure() {
    "$@" >/dev/null 2>&1 || true
    local walls=() cpus=() line runs=${BATCH:-1}
    for ((i = 0; i < repeats; i++)); do
        line=$( { TIMEFORMAT='%R %U %S'; time for ((j = 0; j < runs; j++)); do
            "$@" >/dev/null 2>&1 || true; done; } 2>&1 )
        walls+=("$(awk -v n="$runs" '{ printf "%.2f", $1 * 1000 / n }' <<<"$line")")
        cpus+=("$(awk -v n="$runs" '{ printf "%.2f", ($2 + $3) * 1000 / n }' <<<"$line")")
    done
    printf '%s %s\n' "$(median "${walls[@]}")" "$(median "${cpus[@]}")"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
wall() { echo "${1% *}"; }
cpu() { echo "${1#* }"; }
show() { printf '  %-34s %9s ms wall %9s ms cpu\n' "$1" "$(wall "$2")" "$(cpu "$2")"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The peak resident memory in KiB of one run.
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

run_import() {
    "$batch" import "$work/none.zmd" "$1" --inlet "Inlet A" --inlet "Inlet B" --pressure AZP \
        --dry-run
}

year=$work/year.csv
echo "File: $year, $(($(wc -l <"$year") - 1)) rows, $(du -h "$year" | cut -f1)"
echo "Cores: $(nproc); median of $repeats runs each"
echo

wc_l=$(BATCH=20 measure wc -l "$year")
korvane=$(BATCH=5 measure run_import "$year")
show "wc -l" "$wc_l"
show "korvane-batch import --dry-run" "$korvane"
echo "   $(ratio "$(wall "$korvane")" "$(wall "$wc_l")") x wc -l wall, target <= 10;" \
    "$(ratio "$(cpu "$korvane")" "$(cpu "$wc_l")") x wc -l cpu"

# pandas of the Debian package, even where another Python comes first on the PATH.
python=
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import pandas' 2>/dev/null; then
        python=$candidate
        break
    fi
done
if [ -n "$python" ]; then
    pandas=$(REPEATS=$(((repeats + 1) / 2)) measure "$python" "$source_dir/bench/logger_pandas.py" "$year")
    show "pandas (bench/logger_pandas.py)" "$pandas"
    echo "   korvane-batch is $(ratio "$(wall "$pandas")" "$(wall "$korvane")") x as fast as" \
        "pandas wall, target >= 10; $(ratio "$(cpu "$pandas")" "$(cpu "$korvane")") x cpu"
else
    echo "  pandas is not installed (apt-get install python3-pandas): no pandas ratio"
fi
echo

echo "Peak memory (resident):"
wide_month=$(peak "$batch" import "$work/none.zmd" "$work/month.csv" --inlet "Inlet A" \
    --inlet "Inlet B" --pressure AZP --dry-run)
wide_year=$(peak "$batch" import "$work/none.zmd" "$year" --inlet "Inlet A" --inlet "Inlet B" \
    --pressure AZP --dry-run)
long_month=$(peak "$batch" import "$work/none.zmd" "$work/month-long.csv" --inlet "Inlet A" \
    --inlet "Inlet B" --pressure AZP --dry-run)
long_year=$(peak "$batch" import "$work/none.zmd" "$work/year-long.csv" --inlet "Inlet A" \
    --inlet "Inlet B" --pressure AZP --dry-run)
printf '  wide, a month    %8s KiB\n  wide, a year     %8s KiB\n' "$wide_month" "$wide_year"
printf '  long, a month    %8s KiB\n  long, a year     %8s KiB\n' "$long_month" "$long_year"
readings=$(((527040 - 44640) * 3))
echo "   long: $(awk -v y="$long_year" -v m="$long_month" -v n="$readings" \
    'BEGIN { printf "%.1f", (y - m) * 1024 / n }') bytes for each of the $readings readings" \
    "a year holds beyond a month"
