#!/bin/bash
# Times korvane-batch import --dry-run as a whole process on a wide file of 1-second readings
# of three channels (two inlets in l/s and a pressure in m), about 1 GB (target: at most 2 s
# wall on two cores), and shows the memory it takes beside that of a file a tenth the size: a
# wide file streams by one night at a time, read in one stretch per core, so memory stays
# about one night whatever the file's length. `wc -l` on the same file and the load average are
# shown beside it: the machine is shared, and a two-core run's wall time shows every other load.
# Usage: bench/bench_logger_seconds.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR must hold cli/korvane-batch and bench/bench_core_loggerfiles (a Release build
# gives the meaningful figures). The files are written once, to WORK_DIR.
set -euo pipefail

build=${1:?Usage: bench_logger_seconds.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
batch=$build/cli/korvane-batch
repeats=${REPEATS:-5}
megabytes=${MEGABYTES:-1000}

for program in "$batch" "$build/bench/bench_core_loggerfiles"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 2; }
for size in "$megabytes" $((megabytes / 10)); do
    [ -f "$work/seconds-$size.csv" ] || "$build/bench/bench_core_loggerfiles" --seconds "$work" "$size"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

run_import() {
    "$batch" import "$work/none.zmd" "$1" --inlet "Inlet A" --inlet "Inlet B" --pressure AZP \
        --dry-run
}

# "WALL CPU RSS": the medians of `repeats` runs, in seconds and KiB, after one warm-up run.
measure() {
    run_import "$1" >/dev/null
    local walls=() cpus=() rss=() report
    for ((i = 0; i < repeats; i++)); do
        /usr/bin/time -o "$work/time.txt" -f '%e %U %S %M' "$batch" import "$work/none.zmd" "$1" \
            --inlet "Inlet A" --inlet "Inlet B" --pressure AZP --dry-run >/dev/null
        report=$(tail -1 "$work/time.txt")
        walls+=("$(awk '{ print $1 }' <<<"$report")")
        cpus+=("$(awk '{ printf "%.2f", $2 + $3 }' <<<"$report")")
        rss+=("$(awk '{ print $4 }' <<<"$report")")
    done
    printf '%s %s %s\n' "$(median "${walls[@]}")" "$(median "${cpus[@]}")" "$(median "${rss[@]}")"
}

# "WALL CPU" of `wc -l` on the same file, the medians of `repeats` runs: the machine's pace at
# the time, since it is shared and the wall time of a two-core run shows every other load.
measure_wc() {
    wc -l "$1" >/dev/null
    local walls=() cpus=() report
    for ((i = 0; i < repeats; i++)); do
        /usr/bin/time -o "$work/time.txt" -f '%e %U %S' wc -l "$1" >/dev/null
        report=$(tail -1 "$work/time.txt")
        walls+=("$(awk '{ print $1 }' <<<"$report")")
        cpus+=("$(awk '{ printf "%.2f", $2 + $3 }' <<<"$report")")
    done
    printf '%s %s\n' "$(median "${walls[@]}")" "$(median "${cpus[@]}")"
}

big=$work/seconds-$megabytes.csv
small=$work/seconds-$((megabytes / 10)).csv
echo "File: $big, $(($(wc -l <"$big") - 1)) rows, $(du -h "$big" | cut -f1)"
echo "Cores: $(nproc); median of $repeats runs each"
read -r wall cpu rss <<<"$(measure "$big")"
printf '  korvane-batch import --dry-run  %6.2f s wall (target <= 2) %6.2f s cpu  %8s KiB peak\n' \
    "$wall" "$cpu" "$rss"
read -r wall cpu <<<"$(measure_wc "$big")"
printf '  wc -l on the same file          %6.2f s wall               %6.2f s cpu\n' "$wall" "$cpu"
echo "  load average: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r wall cpu rss <<<"$(measure "$small")"
printf '  the same, a tenth the size      %6.2f s wall               %6.2f s cpu  %8s KiB peak\n' \
    "$wall" "$cpu" "$rss"
