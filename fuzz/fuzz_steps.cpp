// Feeds arbitrary zone data files to the night flow trend and its step detection. Whatever the
// records hold, the series must be in date order and every step must stand at least the minimum
// segment from its neighbours and the ends, with After - Before as its change and a burst count
// that is finite or has no real value.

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
    int previous = 0;
    for (const Step& step : DetectSteps(series, zone.Constants)) {
        if (step.Index - previous < MinimumSegment || n - step.Index < MinimumSegment)
            FuzzFail("a level shorter than the minimum segment");
        if (step.Change != step.After - step.Before || !std::isfinite(step.Change))
            FuzzFail("a change that is not After - Before");
        if (std::isinf(step.Bursts))
            FuzzFail("an infinite burst count");
        previous = step.Index;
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
