#!/bin/bash
# Peak memory on a run of blank lines: a valid zone followed by 100,000,000 line feeds, which
# the reader takes as 50,000,000 blank metered items. Measures the maximum resident set
# (/usr/bin/time -v) of
#   - korvane-batch results FILE;
#   - bench_core_openzone FILE, which reads the file as the program's Open does;
# and gives each as a multiple of the file's size (target <= 4).
# Usage: bench/bench_memory.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR must hold cli/korvane-batch and bench/bench_core_openzone.
set -euo pipefail

build=${1:?Usage: bench_memory.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
repeats=${REPEATS:-3}
line_feeds=100000000

batch=$build/cli/korvane-batch
open=$build/bench/bench_core_openzone
for program in "$batch" "$open"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 2; }

file=$work/blank-lines.zmd
if [ ! -f "$file" ]; then
    cp "$source_dir/tests/cli/fixtures/worked.zmd" "$file"
    head -c "$line_feeds" /dev/zero | tr '\0' '\n' >>"$file"
fi
size=$(stat -c %s "$file")

median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# "RSS_KB WALL_S CPU_S": the medians of `repeats` runs of the command.
measure() {
    local rss=() walls=() cpus=() report
    for ((i = 0; i < repeats; i++)); do
        /usr/bin/time -o "$work/time.txt" -f '%M %e %U %S' "$@" >/dev/null
        report=$(tail -1 "$work/time.txt")
        rss+=("$(awk '{ print $1 }' <<<"$report")")
        walls+=("$(awk '{ print $2 }' <<<"$report")")
        cpus+=("$(awk '{ printf "%.2f", $3 + $4 }' <<<"$report")")
    done
    printf '%s %s %s\n' "$(median "${rss[@]}")" "$(median "${walls[@]}")" "$(median "${cpus[@]}")"
}

show() {
    local name=$1 rss wall cpu
    read -r rss wall cpu <<<"$2"
    awk -v n="$name" -v r="$rss" -v w="$wall" -v c="$cpu" -v s="$size" 'BEGIN {
        printf "  %-30s %8.1f MB peak = %.2f x the file (target <= 4)   %6.2f s wall %6.2f s cpu\n",
            n, r * 1024 / 1e6, r * 1024 / s, w, c }'
}

echo "File: $file, $(awk -v s="$size" 'BEGIN { printf "%.1f MB", s / 1e6 }')" \
    "(a valid zone and $line_feeds line feeds); median of $repeats runs each"
show "korvane-batch results" "$(measure "$batch" results "$file")"
show "Open (bench_core_openzone)" "$(measure "$open" "$file")"
