// Feeds arbitrary zone data files to the night flow trend and its step detection. Whatever the
// records hold, the series must be in date order and the steps inside it and in order, each
// with After - Before as its change, a burst count that is finite or has no real value, and
// never smaller than the minimum size. (No level has a least length: a change moves to its best
// place when a weak neighbour is dropped, and a burst two nights after a repair is found.)

#include "analysis/uStepDetection.h"
#include "fuzz/fuzzsupport.h"

#include <cmath>

namespace {

void checkSteps(const Zone& zone)
{
    const TrendSeries series = BuildTrendSeries(zone);
    const int n = int(series.Points.size());
    if (n + series.Undated + series.BadDates + series.NoRealExcess != zone.RecordCount())
        FuzzFail("records were lost or counted twice");
    for (int i = 1; i < n; ++i) {
        if (series.Points[std::size_t(i)].Date < series.Points[std::size_t(i - 1)].Date)
            FuzzFail("the series is out of date order");
    }
    const TrendAnalysis analysis = AnalyseTrend(series, zone.Constants);
    int previous = 0;
    for (const Step& step : analysis.Steps) {
        if (step.Index <= previous || step.Index >= n || step.EndIndex < step.Index ||
            step.EndIndex >= n)
            FuzzFail("a step outside the series or out of order");
        if (step.Change != step.After - step.Before || !std::isfinite(step.Change))
            FuzzFail("a change that is not After - Before");
        if (std::isinf(step.Bursts))
            FuzzFail("an infinite burst count");
        if (std::abs(step.Bursts) < DefaultMinimumBursts)
            FuzzFail("a change smaller than the minimum size");
        previous = step.EndIndex;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Zone> zone = CalculatedFuzzZone(data, size);
    if (!zone)
        return 0;
    checkSteps(*zone);
    return 0;
}
