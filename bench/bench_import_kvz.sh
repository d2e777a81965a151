#!/bin/bash
# Times korvane-batch import of a year of 1-minute readings of two inlets and a pressure
# channel (527,040 rows) into a new Korvane zone (.kvz), which keeps every reading, against the
# same import into a new zone data file (.zmd), which keeps the nights alone. Target: the
# .kvz import takes at most 2 times as long. Also shows the size of each file.
# Usage: bench/bench_import_kvz.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR must hold cli/korvane-batch and bench/bench_core_loggerfiles.
set -euo pipefail

build=${1:?Usage: bench_import_kvz.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
batch=$build/cli/korvane-batch
repeats=${REPEATS:-5}

for program in "$batch" "$build/bench/bench_core_loggerfiles"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
[ -f "$work/year.csv" ] || "$build/bench/bench_core_loggerfiles" "$work"

median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# A fresh zone of kind $1 each time.
import_into() {
    rm -f "$work/zone.$1"
    "$batch" import "$work/zone.$1" "$work/year.csv" --inlet "Inlet A" --inlet "Inlet B" \
        --pressure AZP >/dev/null
}

# "WALL CPU": medians in milliseconds of `repeats` runs, after one warm-up run.
measure() {
    "$@"
    local walls=() cpus=() line
    for ((i = 0; i < repeats; i++)); do
        line=$( { TIMEFORMAT='%R %U %S'; time "$@"; } 2>&1 )
        walls+=("$(awk '{ printf "%.0f", $1 * 1000 }' <<<"$line")")
        cpus+=("$(awk '{ printf "%.0f", ($2 + $3) * 1000 }' <<<"$line")")
    done
    printf '%s %s\n' "$(median "${walls[@]}")" "$(median "${cpus[@]}")"
}

echo "File: $work/year.csv, $(($(wc -l <"$work/year.csv") - 1)) rows; median of $repeats runs"
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (the machine is shared)"
zmd=$(measure import_into zmd)
kvz=$(measure import_into kvz)
printf '  into .zmd  %7s ms wall %7s ms cpu  %9s bytes\n' ${zmd% *} ${zmd#* } \
    "$(stat -c %s "$work/zone.zmd")"
printf '  into .kvz  %7s ms wall %7s ms cpu  %9s bytes\n' ${kvz% *} ${kvz#* } \
    "$(stat -c %s "$work/zone.kvz")"
awk -v a="${kvz% *}" -v b="${zmd% *}" -v c="${kvz#* }" -v d="${zmd#* }" \
    'BEGIN { printf "  .kvz / .zmd: %.2f wall, %.2f cpu (target: at most 2)\n", a / b, c / d }'
