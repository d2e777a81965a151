// Times the step detection of the night flow trend (target: 100,000 records in at most 50 ms) on
// daily zones of 3,650 and 100,000 records with a planted step up or down every 400 days and
// normal noise, and on pure noise (where no step is found and every layer of intervals is
// searched to the end). Two figures each: the detection on a built series, and the whole way
// from the zone's records (reading every date, skipping, sorting) to the steps. Then the same on
// series shaped like real zones (tests/support/zoneseries.h): a seasonal swing, a weekly pattern,
// missing nights, and isolated bursts and repairs.
// The ratio to the target is given for the processor time (the machine is shared: its wall time
// grows with the others' load) and for the wall time.
// Usage: bench_core_steps [RUNS] [CASE], CASE a part of the case titles (as
// "100000 daily" or "3650 real-shaped", by the nights asked for) to run only those.

#include "analysis/uStepDetection.h"
#include "bench/BenchTiming.h"
#include "tests/support/steppedzone.h"
#include "tests/support/zoneseries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double TargetMs = 50;

void report(const char* what, int runs, const std::function<void()>& work)
{
    const MedianTimes times = TimeRuns(
        runs, [] {}, work);
    std::printf("  %-30s median %7.2f ms processor, %7.2f ms wall; %.2f (processor) and %.2f "
                "(wall) of the %g ms target\n",
                what, times.cpuMs, times.wallMs, times.cpuMs / TargetMs, times.wallMs / TargetMs,
                TargetMs);
}

const char* onlyCase = nullptr;

bool wanted(const char* title)
{
    return onlyCase == nullptr || std::strstr(title, onlyCase) != nullptr;
}

void benchZone(const char* title, const Zone& zone, std::size_t planted, int runs)
{
    const TrendSeries series = BuildTrendSeries(zone);
    const std::vector<Step> steps = DetectSteps(series, zone.Constants);
    std::printf("%s: %zu records, %zu steps planted, %zu found\n", title, series.Points.size(),
                planted, steps.size());
    report("detection on the series", runs, [&] { DetectSteps(series, zone.Constants); });
    report("from the records to the steps", runs,
           [&] { DetectSteps(BuildTrendSeries(zone), zone.Constants); });
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    onlyCase = argc > 2 ? argv[2] : nullptr;
    for (const int days : {3650, 100000}) {
        const std::vector<PlantedStep> planted = StepsEvery400Days(days);
        const QByteArray title = QByteArray::number(days) + " daily records, steps";
        if (wanted(title.constData()))
            benchZone(title.constData(), SteppedZone(days, planted, 0.6, 42), planted.size(), runs);
        const QByteArray noise = QByteArray::number(days) + " daily records, pure noise";
        if (wanted(noise.constData()))
            benchZone(noise.constData(), SteppedZone(days, {}, 0.6, 43), 0, runs);
    }
    for (const int days : {3650, 100000}) {
        if (!wanted(QByteArray(QByteArray::number(days) + " real-shaped").constData()))
            continue;
        SeriesShape shape;
        shape.Nights = days;
        shape.MissingShare = 0.02;
        shape.MissingRuns = days / 365;
        SeriesRandom random(7);
        const GeneratedSeries series =
            GenerateSeries(shape, IsolatedChanges(random, days, shape.Noise), 11);
        const QByteArray title =
            QByteArray::number(series.Night.size()) + " real-shaped records, bursts and repairs";
        benchZone(title.constData(), ZoneOfSeries(series), series.Events.size(), runs);
    }
    return 0;
}
