// Feeds arbitrary zone data files to the night flow trend and its step detection. Whatever the
// records hold, the series must be in date order and every step must stand at least the minimum
// segment from its neighbours and the ends, with After - Before as its change and a burst count
// that is finite or has no real value.

#include "analysis/uStepDetection.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkSteps(const Zone& zone)
{
    const TrendSeries series = BuildTrendSeries(zone);
    const int n = int(series.Points.size());
    if (n + series.Undated + series.BadDates + series.NoRealExcess != zone.RecordCount())
        fail("records were lost or counted twice");
    for (int i = 1; i < n; ++i) {
        if (series.Points[std::size_t(i)].Date < series.Points[std::size_t(i - 1)].Date)
            fail("the series is out of date order");
    }
    int previous = 0;
    for (const Step& step : DetectSteps(series, zone.Constants)) {
        if (step.Index - previous < MinimumSegment || n - step.Index < MinimumSegment)
            fail("a level shorter than the minimum segment");
        if (step.Change != step.After - step.Before || !std::isfinite(step.Change))
            fail("a change that is not After - Before");
        if (std::isinf(step.Bursts))
            fail("an infinite burst count");
        previous = step.Index;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zone zone;
    try {
        zone = ParseZone(QByteArrayView(data, qsizetype(size)), QStringLiteral("fuzz.zmd"));
    } catch (const KorvaneError&) {
        return 0;
    }
    for (const auto& record : zone.Records)
        CalcResults(*record, zone.Constants);
    checkSteps(zone);
    return 0;
}
