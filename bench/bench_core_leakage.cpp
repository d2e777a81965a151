// Times the leakage of ten years of daily records from the hourly mean pressures of each day
// (the generated zone of the leakage tests: gaps, estimated days, clock changes): the day
// series with its night-day factors, then the totals per month and per year with their ILI.
// Target: at most 100 ms.

#include "analysis/uLeakageTotals.h"
#include "bench/BenchTiming.h"
#include "tests/analysis/leakagezone.h"

#include <cstdio>

int main()
{
    const LeakageZoneData data = GeneratedLeakageZone(QDate(2015, 1, 1), 3653, 2015);
    ZoneSettings settings;
    settings.unitCost = 1.1;
    settings.privatePipeKm = 6;

    std::size_t days = 0;
    std::size_t periods = 0;
    double checksum = 0;
    const MedianTimes times = TimeRuns(
        21, [] {},
        [&] {
            const LeakageSeries series = BuildLeakageSeries(data.zone, data.pressures, settings);
            const std::vector<LeakageTotal> months =
                LeakageTotals(series, LeakagePeriod::Month, settings);
            const std::vector<LeakageTotal> years =
                LeakageTotals(series, LeakagePeriod::Year, settings);
            checksum += years.front().VolumeM3 + CheckIliRange(years).Warnings().size();
            days = series.Days.size();
            periods = months.size() + years.size();
        });

    std::size_t hours = 0;
    for (const DayPressureProfile& day : data.pressures)
        hours += std::size_t(day.hours);
    std::printf("leakage of %zu days (%d records, %zu hourly means), %zu month and year totals\n",
                days, data.zone.RecordCount(), hours, periods);
    std::printf("median of 21: %.2f ms wall, %.2f ms processor (target <= 100 ms; checksum "
                "%.1f)\n",
                times.wallMs, times.cpuMs, checksum);
    return 0;
}
