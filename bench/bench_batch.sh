#!/bin/bash
# Times korvane-batch as whole processes:
#   - results for one 100,000-record zone, against `wc -l` and `cat` on the same file;
#   - results for 1,000 zone files of 10 records each, against `wc -l` and `cat` on them;
#   - one sensitivity run, against the engine's own benchmark plus the process start.
# Usage: bench/bench_batch.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR must hold cli/korvane-batch, bench/bench_core_makezones and
# bench/bench_core_sensitivity (a Release build gives the meaningful figures).
set -euo pipefail

build=${1:?Usage: bench_batch.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
batch=$build/cli/korvane-batch
repeats=${REPEATS:-5}

for program in "$batch" "$build/bench/bench_core_makezones" "$build/bench/bench_core_sensitivity"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done

if [ ! -f "$work/big.zmd" ] || [ ! -f "$work/many/zone0999.zmd" ]; then
    "$build/bench/bench_core_makezones" "$work"
fi

# "WALL CPU": the median wall time and the median processor time (user + system) in
# milliseconds of `repeats` runs of the command, after one warm-up run. On a busy machine the
# processor time is the steadier figure.
measure() {
    "$@" >/dev/null 2>&1 || true
    local walls=() cpus=() line
    for ((i = 0; i < repeats; i++)); do
        line=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1 || true; } 2>&1 )
        walls+=("$(awk '{ printf "%.1f", $1 * 1000 }' <<<"$line")")
        cpus+=("$(awk '{ printf "%.1f", ($2 + $3) * 1000 }' <<<"$line")")
    done
    printf '%s %s\n' "$(median "${walls[@]}")" "$(median "${cpus[@]}")"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

wall() { echo "${1% *}"; }
cpu() { echo "${1#* }"; }

# "NAME  WALL ms wall, CPU ms cpu"
show() { printf '  %-34s %8s ms wall %8s ms cpu' "$1" "$(wall "$2")" "$(cpu "$2")"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Files in $work: big.zmd $(wc -l <"$work/big.zmd") lines, $(du -h "$work/big.zmd" | cut -f1);" \
    "many/: $(ls "$work/many" | wc -l) files, $(cat "$work"/many/*.zmd | wc -l) lines"
echo "Cores: $(nproc); median of $repeats runs each"
echo

big_wc=$(measure wc -l "$work/big.zmd")
big_cat=$(measure cat "$work/big.zmd")
big_batch=$(measure "$batch" results "$work/big.zmd")
echo "100,000-record zone:"
show "wc -l" "$big_wc"; echo
show "cat" "$big_cat"; echo
show "korvane-batch results" "$big_batch"
echo "   ($(ratio "$(wall "$big_batch")" "$(wall "$big_wc")") x wc -l wall, target <= 10;" \
    "$(ratio "$(cpu "$big_batch")" "$(cpu "$big_wc")") x wc -l cpu)"
echo

many=("$work"/many/*.zmd)
many_wc=$(measure wc -l "${many[@]}")
many_cat=$(measure cat "${many[@]}")
many_one=$(measure "$batch" results --jobs 1 "${many[@]}")
many_all=$(measure "$batch" results "${many[@]}")
echo "1,000 zones of 10 records:"
show "wc -l" "$many_wc"; echo
show "cat" "$many_cat"; echo
show "korvane-batch results --jobs 1" "$many_one"
echo "   ($(ratio "$(wall "$many_one")" "$(wall "$many_wc")") x wc -l wall," \
    "$(ratio "$(cpu "$many_one")" "$(cpu "$many_wc")") x wc -l cpu)"
show "korvane-batch results (--jobs $(nproc))" "$many_all"
echo "   ($(ratio "$(wall "$many_all")" "$(wall "$many_wc")") x wc -l wall," \
    "$(ratio "$(cpu "$many_all")" "$(cpu "$many_wc")") x wc -l cpu)"
echo

worked=$source_dir/tests/cli/fixtures/worked.zmd
start=$(measure "$batch" --help)
engine=$("$build/bench/bench_core_sensitivity")
engine_wall=$(awk '/^sensitivity run/ { print $(NF - 4) }' <<<"$engine")
engine_cpu=$(awk '/^processor time/ { print $4 }' <<<"$engine")
sensitivity=$(measure "$batch" sensitivity "$worked" --seed 1)
echo "One sensitivity run (worked example, the window's ranges):"
show "process start (--help)" "$start"; echo
show "engine benchmark run (in process)" "$engine_wall $engine_cpu"; echo
show "korvane-batch sensitivity" "$sensitivity"; echo
for kind in wall cpu; do
    total=$($kind "$sensitivity")
    begin=$($kind "$start")
    [ "$kind" = wall ] && e=$engine_wall || e=$engine_cpu
    awk -v t="$total" -v s="$begin" -v e="$e" -v k="$kind" 'BEGIN {
        printf "   %s: process minus start %.1f ms = %.2f x engine (target <= 1.3: %.1f ms in all)\n",
            k, t - s, (t - s) / e, 1.3 * e + s }'
done
